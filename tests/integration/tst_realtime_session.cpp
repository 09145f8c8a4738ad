// The real-time session against the local server and its speech WebSocket (scripted sessions for
// exact token sequences): keys, configuration, reports, stopping, continuing, saving.
#include "app_error.h"
#include "await.h"
#include "backend_api.h"
#include "manual_recorder.h"
#include "memory_settings_store.h"
#include "preferences.h"
#include "soniox_realtime_service.h"
#include "speech_connection.h"
#include "speech_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a scripted speech token with speaker "1" and language "en", which the service publishes
// as "S1 [EN]: " before the text.
QJsonObject token(const QString &text, bool isFinal, qint64 start = 0, qint64 end = 0)
{
    return {{"text", text},  {"is_final", isFinal}, {"start_ms", start},
            {"end_ms", end}, {"speaker", "1"},      {"language", "en"}};
}

// One scripted step. afterAudioBytes holds the message back until that much audio has been sent:
// in startSendsTheConfigurationAndStreams, " wor" is published only after 3200 bytes are spoken.
QJsonObject step(const QJsonArray &tokens, qint64 afterAudioBytes = 0)
{
    return {{"message", QJsonObject{{"tokens", tokens}}}, {"afterAudioBytes", afterAudioBytes}};
}

} // namespace

// Each test gets a new service and empty settings from init. The user, the backend client and the
// API are created once and shared.
class TestRealtimeSession : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;
    std::unique_ptr<BackendClient> m_backend;
    std::unique_ptr<BackendApi> m_api;
    MemorySettingsStore m_settings;
    Preferences m_preferences{m_settings};
    QTemporaryDir m_documents;
    // Not owned: points at the recorder held by the current m_service, and is replaced by each
    // newService.
    ManualRecorder *m_recorder = nullptr;
    std::unique_ptr<SonioxRealtimeService> m_service;
    // Every text the service emits on transcriptStream, in order. It is cleared by newService.
    QStringList m_published;

    void script(const QJsonArray &steps)
    {
        m_fixture.script({{"sub", m_user.sub}, {"steps", steps}});
    }

    // Replacing m_service destroys the previous service along with its recorder. An empty URL
    // selects the fixture's own speech WebSocket.
    void newService(const QUrl &speechUrl = {})
    {
        SonioxRealtimeService::Dependencies deps;
        deps.api = m_api.get();
        deps.preferences = &m_preferences;
        auto recorder = std::make_unique<ManualRecorder>();
        m_recorder = recorder.get();
        deps.recorder = std::move(recorder);
        deps.speechUrl = speechUrl.isEmpty() ? QUrl(m_fixture.speechUrl()) : speechUrl;
        deps.documentsDir = m_documents.path();
        m_service = std::make_unique<SonioxRealtimeService>(std::move(deps));
        m_published.clear();
        connect(m_service.get(), &SonioxRealtimeService::transcriptStream, this,
                [this](const QString &t) { m_published << t; });
    }

    QString lastPublished() const { return m_published.isEmpty() ? QString() : m_published.last(); }

    QJsonArray requests(const QString &path) { return m_fixture.requests(path); }

    // Always passes the hint {"en"}. The defaults ask for language identification and diarization,
    // and mark the session as saved.
    void start(bool languages = true, bool speakers = true, bool isNotSaved = false)
    {
        await(m_service->start(m_user.sub, languages, speakers, {"en"}, isNotSaved));
    }

private slots:
    void initTestCase()
    {
        m_user = m_fixture.createUser();
        m_backend = std::make_unique<BackendClient>(QUrl(m_fixture.server().baseUrl()));
        m_backend->setAccessToken(m_user.token);
        m_api = std::make_unique<BackendApi>(*m_backend);
    }

    void init()
    {
        // A new service per test means no recording, key, buffer or token carries over from the
        // previous test.
        newService();
        await(m_settings.removeAll());
    }

    void startSendsTheConfigurationAndStreams()
    {
        // The stored context is split on commas, and the parts are trimmed. Empty parts are
        // dropped, which gives the terms ["Vellora","budget"] seen in the configuration below.
        await(m_settings.write("user_context", " Vellora, budget ,, "));
        script({step({token("Hello", true, 100, 400)}), step({token(" wor", false)}, 3200)});
        await(m_service->start(m_user.sub, true, false, {"en", "de"}, true));

        // The key request carries the sub and isNotSaved=true, because this start passed true as
        // its last argument.
        QCOMPARE(
            requests("/api/auth/desktop-key").last().toObject().value("body").toString(),
            "authID=" +
                QString::fromLatin1(QUrl::toPercentEncoding(m_user.sub)).replace("%7C", "%7C") +
                "&isNotSaved=true");
        QTRY_VERIFY(!requests("/transcribe-websocket").isEmpty());
        // The speech configuration as the fixture logged it, with the key redacted. Diarization is
        // off because speakers was false here, and both language hints are sent.
        QCOMPARE(
            requests("/transcribe-websocket").last().toObject().value("body").toString(),
            QStringLiteral(
                R"({"api_key":"[redacted]","model":"stt-rt-preview","audio_format":"s16le","num_channels":1,)"
                R"("sample_rate":16000,"enable_language_identification":true,"enable_speaker_diarization":false,)"
                R"("language_hints":["en","de"],"context":{"terms":["Vellora","budget"]}})"));
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Hello"));
        m_recorder->speak(QByteArray(3200, '\1'));
        m_recorder->speak(QByteArray()); // an empty chunk is never sent nor kept
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Hello wor"));
        // Only the spoken 3200 bytes are buffered. The empty chunk adds nothing.
        QCOMPARE(m_service->pcmBuffer().size(), 3200);
        await(m_service->stop(0));
    }

    void finalTokensAreReportedAsSent()
    {
        // The token carries members of its own, in its own order; times are shifted in place.
        const QJsonObject odd{
            {"confidence", 0.5}, {"text", " yes"}, {"start_ms", 10}, {"is_final", true}};
        m_fixture.script(
            {{"sub", m_user.sub},
             {"steps",
              QJsonArray{QJsonObject{
                  {"message", QJsonObject{{"tokens", QJsonArray{odd, token(" ", true)}}}}}}}});
        start();
        QTRY_COMPARE(requests("/api/audio/token").size() > 0, true);
        // Waits a little so that any further reports have arrived before the last one is read.
        QTest::qWait(200);
        const QJsonObject report = requests("/api/audio/token").last().toObject();
        const localserver::Fields fields =
            localserver::parseForm(report.value("body").toString().toStdString());
        // A report has exactly three form fields: token, tokenText and authID, in that order.
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0].first, QStringLiteral("token"));
        QCOMPARE(fields[0].second, *m_service->sessionKey());
        // QJsonObject sorted the scripted members: the service keeps that order and appends end_ms.
        QCOMPARE(
            fields[1].second,
            QStringLiteral(
                R"({"confidence":0.5,"is_final":true,"start_ms":10,"text":" yes","end_ms":0})"));
        QCOMPARE(fields[2], qMakePair(QStringLiteral("authID"), m_user.sub));
        // The lone-space token is part of the text but not reported.
        QTRY_COMPARE(lastPublished(), QStringLiteral(" yes\n\nS1 [EN]:  "));
        // A report for the lone-space token would begin with this encoded tokenText, so its
        // absence in every body shows that token was never sent.
        for (const QJsonValue &r : requests("/api/audio/token"))
            QVERIFY(!r.toObject().value("body").toString().contains(
                "tokenText=%7B%22text%22%3A%22+%22"));
        await(m_service->stop(0));
    }

    void stopMakesNonFinalTextFinalAndReportsIt()
    {
        script({step({token("Done", true, 0, 500), token(" one", false, 500, 600),
                      token(" two", false, 600, 700), token(" three", false, 700, 800)})});
        start();
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Done one two three"));
        const int durationsBefore = requests("/api/audio/saveDuration").size();
        const int tokenListsBefore = requests("/api/audio/TokenList").size();
        await(m_service->stop(7));
        QTRY_COMPARE(requests("/api/audio/TokenList").size(), tokenListsBefore + 1);
        const localserver::Fields fields = localserver::parseForm(requests("/api/audio/TokenList")
                                                                      .last()
                                                                      .toObject()
                                                                      .value("body")
                                                                      .toString()
                                                                      .toStdString());
        // Nine fields are three non-final tokens times token, tokenText and authID. "Done" was
        // already final and is not part of this list.
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[0].first, QStringLiteral("tokens[0].token"));
        QCOMPARE(fields[1].first, QStringLiteral("tokens[0].tokenText"));
        // The reported text keeps its times, speaker and language, but has no is_final member.
        QCOMPARE(
            fields[1].second,
            QStringLiteral(
                R"({"text":" one","start_ms":500,"end_ms":600,"speaker":"1","language":"en"})"));
        QCOMPARE(fields[2].first, QStringLiteral("tokens[0].authID"));
        QCOMPARE(fields[8].first, QStringLiteral("tokens[2].authID"));
        QTRY_COMPARE(requests("/api/audio/saveDuration").size(), durationsBefore + 1);
        // stop(7) reports 7 seconds under the session key.
        QCOMPARE(requests("/api/audio/saveDuration").last().toObject().value("body").toString(),
                 QStringLiteral(R"({"token":"%1","authID":"%2","durationSeconds":7})")
                     .arg(*m_service->sessionKey(), m_user.sub));
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Done one two three"));
        // All four tokens are kept, including the three that stop turned final.
        QCOMPARE(m_service->tokens().size(), 4);
        QVERIFY(!m_service->isRecording());
    }

    void startWhileRecordingAndStopWhileIdle()
    {
        // stop on an idle service sends nothing, and the second start while recording neither
        // requests a key nor starts the recorder again.
        await(m_service->stop(5)); // idle: nothing happens
        const int keysBefore = requests("/api/auth/desktop-key").size();
        script({});
        start();
        start(); // ignored
        QCOMPARE(requests("/api/auth/desktop-key").size(), keysBefore + 1);
        QCOMPARE(m_recorder->starts, 1);
        await(m_service->stop(0));
        QVERIFY(!m_recorder->running);
    }

    void secondStartWithoutClearBeginsAfresh()
    {
        script({step({token("First", true, 0, 100)})});
        start();
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: First"));
        m_recorder->speak(QByteArray(6400, '\2'));
        QTRY_COMPARE(m_service->pcmBuffer().size(), 6400);
        await(m_service->stop(1));
        // The key has to be copied before the next start replaces it.
        const QString firstKey = *m_service->sessionKey();
        script({step({token("Second", true, 0, 100)})});
        start();
        // A new start without clearSession still takes a new key, empties the audio buffer and
        // keeps only the new session's tokens.
        QVERIFY(*m_service->sessionKey() != firstKey);
        QCOMPARE(m_service->pcmBuffer().size(), 0);
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Second"));
        await(m_service->stop(0));
        QCOMPARE(m_service->tokens().size(), 1);
    }

    void keyRequestFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 500 << "quota exceeded"
                                 << "Failed to get temp key: quota exceeded";
        QTest::newRow("no key") << 200 << "{}"
                                << "api_key missing in temp-key response";
        QTest::newRow("empty key") << 200 << R"({"api_key":""})"
                                   << "api_key missing in temp-key response";
        QTest::newRow("not json") << 200 << "<html>"
                                  << "api_key missing in temp-key response";
    }
    void keyRequestFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        // Makes the fixture answer the key request with the given status and body until the fault
        // is cleared below, so that later tests get real keys again.
        m_fixture.fault({{"path", "/api/auth/desktop-key"},
                         {"status", status},
                         {"body", body},
                         {"contentType", "text/plain"}});
        try {
            start();
            QFAIL("start did not fail");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
        m_fixture.fault({{"path", "/api/auth/desktop-key"}, {"clear", true}});
        // A failed start leaves the service not recording.
        QVERIFY(!m_service->isRecording());
    }

    void unreachableSpeechServicePublishesTheError()
    {
        // Nothing listens on port 1, so the connection fails. The error is published as "[Error:
        // …]" text while recording goes on.
        newService(QUrl(QStringLiteral("ws://127.0.0.1:1/transcribe-websocket")));
        start();
        QTRY_VERIFY(lastPublished().startsWith("[Error: "));
        QVERIFY(lastPublished().endsWith("]"));
        QVERIFY(m_service->isRecording()); // the recording is not stopped by it
        await(m_service->stop(0));
    }

    void serviceClosingTheConnectionKeepsTheRecording()
    {
        // The script's only step closes the connection. Audio spoken afterwards must still be
        // buffered for the recording.
        m_fixture.script(
            {{"sub", m_user.sub}, {"steps", QJsonArray{QJsonObject{{"close", true}}}}});
        start();
        QTest::qWait(300);
        QVERIFY(m_service->isRecording());
        m_recorder->speak(QByteArray(3200, '\3'));
        QCOMPARE(m_service->pcmBuffer().size(), 3200);
        await(m_service->stop(0));
    }

    void audioForAClosedConnectionIsDropped()
    {
        m_fixture.script(
            {{"sub", m_user.sub}, {"steps", QJsonArray{QJsonObject{{"close", true}}}}});
        start();
        auto *connection = m_service->findChild<SpeechConnection *>();
        QVERIFY(connection);
        QSignalSpy closed(connection, &SpeechConnection::closed);
        QTRY_COMPARE(closed.size(), 1);
        // A minute of audio after the service ended the session: kept for the recording, never
        // queued for a socket that is gone.
        for (int i = 0; i < 600; ++i)
            m_recorder->speak(QByteArray(3200, '\4'));
        QCOMPARE(connection->queuedBytes(), 0);
        QCOMPARE(m_service->pcmBuffer().size(), 600 * 3200);
        await(m_service->stop(0));
    }

    void framesWaitForTheHandshakeOnly_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("closed by the service") << true;
        QTest::newRow("failed to connect") << false;
    }
    // While the socket is still opening, frames are queued for the handshake. Once the service
    // closes the connection, or the connection fails, later frames are dropped and the queue stays
    // empty.
    void framesWaitForTheHandshakeOnly()
    {
        QFETCH(bool, reachable);
        SpeechConnection connection;
        QSignalSpy closed(&connection, &SpeechConnection::closed);
        QSignalSpy failed(&connection, &SpeechConnection::failed);
        connection.open(QUrl(reachable ? m_fixture.speechUrl()
                                       : QStringLiteral("ws://127.0.0.1:1/transcribe-websocket")));
        // The service ends a session whose configuration it cannot read.
        connection.sendText(QStringLiteral("not a configuration"));
        connection.sendBinary(QByteArray(3200, '\5'));
        QVERIFY(connection.queuedBytes() >= 3200); // still opening: kept for the handshake
        if (reachable)
            QTRY_COMPARE(closed.size(), 1);
        else
            QTRY_VERIFY(!failed.isEmpty());
        for (int i = 0; i < 100; ++i)
            connection.sendBinary(QByteArray(3200, '\5'));
        QCOMPARE(connection.queuedBytes(), 0);
    }

    void microphoneRefused()
    {
        m_recorder->permission = false;
        script({});
        try {
            start();
            QFAIL("start did not fail");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Microphone permission not granted"));
        }
    }

    void levelsMapFromDbfs()
    {
        script({});
        start();
        QSignalSpy levels(m_service.get(), &SonioxRealtimeService::amplitudeStream);
        // The results fit a linear map clamped to 0..1: -30 dBFS gives 0.5, -80 gives 0, and 0 or
        // above gives 1. stop emits one last level of 0.
        for (double dbfs : {-30.0, -80.0, 3.0, 0.0})
            m_recorder->level(dbfs);
        QTRY_COMPARE(levels.size(), 4);
        QCOMPARE(levels[0][0].toDouble(), 0.5);
        QCOMPARE(levels[1][0].toDouble(), 0.0);
        QCOMPARE(levels[2][0].toDouble(), 1.0);
        QCOMPARE(levels[3][0].toDouble(), 1.0);
        await(m_service->stop(0));
        QTRY_COMPARE(levels.size(), 5);
        QCOMPARE(levels[4][0].toDouble(), 0.0);
    }

    void continuationShiftsTimesAndKeepsTheFirstKey()
    {
        script({step({token("Before", true, 61000, 61250)})});
        start();
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Before"));
        m_recorder->speak(QByteArray(6000, 'a'));
        await(m_service->stop(2));
        const QString firstKey = *m_service->sessionKey();

        // In the continued session, the token's times are shifted: 300 and 500 become 61650 and
        // 61850, after "Before", which ended at 61250. The report also uses the first session's
        // key.
        script({step({token(" after", true, 300, 500)})});
        await(m_service->continueRecording(true, true, {"en"}));
        QTRY_COMPARE(lastPublished(), QStringLiteral("S1 [EN]: Before after"));
        // continue-key is asked with the sub and the first key as previousKey.
        QCOMPARE(requests("/api/auth/continue-key").last().toObject().value("body").toString(),
                 "authID=" + QString::fromLatin1(QUrl::toPercentEncoding(m_user.sub)) +
                     "&previousKey=" + QUrl::toPercentEncoding(firstKey));
        m_recorder->speak(QByteArray(6000, 'b'));
        await(m_service->stop(1));
        QTRY_VERIFY(requests("/api/audio/token")
                        .last()
                        .toObject()
                        .value("body")
                        .toString()
                        .contains("61650"));
        const localserver::Fields report = localserver::parseForm(
            requests("/api/audio/token").last().toObject().value("body").toString().toStdString());
        QCOMPARE(report[0].second, firstKey);
        QVERIFY(report[1].second.contains("\"start_ms\":61650"));
        QVERIFY(report[1].second.contains("\"end_ms\":61850"));
        QCOMPARE(m_service->tokens().last().startMs, 61650);

        script({});
        await(m_service->continueRecording(true, true, {"en"}));
        m_recorder->speak(QByteArray(6000, 'c'));
        await(m_service->stop(1));
        // A second continuation still reports under the first key.
        QCOMPARE(*m_service->sessionKey(), firstKey);

        // One WAV file with the three segments in order.
        const auto path = await(m_service->saveRecordingToWavFile());
        QVERIFY(path && QFileInfo(*path).fileName().startsWith("live_"));
        QFile wav(*path);
        QVERIFY(wav.open(QIODevice::ReadOnly));
        // The 44-byte WAV header is skipped. The data that follows must be the three segments,
        // each 6000 bytes, in the order they were spoken.
        QCOMPARE(wav.readAll().mid(44),
                 QByteArray(6000, 'a') + QByteArray(6000, 'b') + QByteArray(6000, 'c'));

        await(m_service->uploadWavFile(*path, 4));
        const QJsonObject upload =
            requests("/api/audio/upload").last().toObject().value("multipart").toObject();
        QCOMPARE(upload.value("field:token").toString(), firstKey);
        // Part index 3 is the file part. Its filename must be the one the saved WAV file has.
        QCOMPARE(upload.value("parts").toArray()[3].toObject().value("filename").toString(),
                 QFileInfo(*path).fileName());
        await(m_service->notifyBackendSessionComplete(4));
        QCOMPARE(requests("/api/audio/complete").last().toObject().value("body").toString(),
                 QStringLiteral(R"({"token":"%1","authID":"%2","durationSeconds":4})")
                     .arg(firstKey, m_user.sub));

        // After clearSession, there is no session left, so continueRecording must throw instead of
        // starting one.
        m_service->clearSession();
        try {
            await(m_service->continueRecording(true, true, {}));
            QFAIL("continue after clear did not fail");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("No session to continue. Call start() first."));
        }
    }
};

QTEST_GUILESS_MAIN(TestRealtimeSession)
#include "tst_realtime_session.moc"
