// The live translation session against the local server's speech WebSocket, with scripted
// sessions for exact token sequences: the configuration, which text lands on which side, the
// detected language, errors, the server ending the session, and stopping with the last words.
#include "await.h"
#include "backend_api.h"
#include "soniox_two_way_service.h"
#include "speech_fixture.h"

#include <QTest>

namespace {

// Language and status are added only when not null, so QString() leaves the field out of the token
// entirely.
QJsonObject token(const QString &text, const QString &language, bool isFinal,
                  const QString &status = {})
{
    QJsonObject t{{"text", text}, {"is_final", isFinal}};
    if (!language.isNull())
        t.insert("language", language);
    if (!status.isNull())
        t.insert("translation_status", status);
    return t;
}

QJsonObject step(const QJsonArray &tokens, qint64 afterAudioBytes = 0)
{
    return {{"message", QJsonObject{{"tokens", tokens}}}, {"afterAudioBytes", afterAudioBytes}};
}

} // namespace

// The backend client and API are made once, while init builds a new service for each test. Every
// signal the service emits is appended to m_published, which makes ordering and counts easy to
// check.
class TestTranslationService : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;
    std::unique_ptr<BackendClient> m_backend;
    std::unique_ptr<BackendApi> m_api;
    std::unique_ptr<SonioxTwoWayService> m_service;
    // Every publication in order, as "channel:value".
    QStringList m_published;
    // How many times connectionLost fired on the current service.
    int m_lost = 0;

    void script(const QJsonArray &steps)
    {
        m_fixture.script({{"sub", m_user.sub}, {"steps", steps}});
    }

    // Each start fetches a fresh temporary key from the backend for the fixture's user.
    void start(const QString &languageA, const QString &languageB)
    {
        const QString key = await(m_api->translateKey(m_user.sub));
        await(m_service->start(key, languageA, languageB));
    }

    void newService(const QString &url)
    {
        m_service = std::make_unique<SonioxTwoWayService>(QUrl(url));
        m_published.clear();
        m_lost = 0;
        // Builds one slot per signal, each prefixing its value with the channel name.
        auto record = [this](const QString &channel) {
            return [this, channel](const QString &value) { m_published << channel + ':' + value; };
        };
        connect(m_service.get(), &SonioxTwoWayService::finalA, this, record("finalA"));
        connect(m_service.get(), &SonioxTwoWayService::finalB, this, record("finalB"));
        connect(m_service.get(), &SonioxTwoWayService::partialA, this, record("partialA"));
        connect(m_service.get(), &SonioxTwoWayService::partialB, this, record("partialB"));
        connect(m_service.get(), &SonioxTwoWayService::detectedLanguage, this, record("detected"));
        connect(m_service.get(), &SonioxTwoWayService::errors, this, record("error"));
        connect(m_service.get(), &SonioxTwoWayService::connectionLost, this, [this] { ++m_lost; });
    }

    QString lastConfiguration()
    {
        // The body of the last websocket request is the configuration the service sent first. Its
        // api_key is recorded as "[redacted]".
        return m_fixture.requests("/transcribe-websocket")
            .last()
            .toObject()
            .value("body")
            .toString();
    }

private slots:
    void initTestCase()
    {
        m_user = m_fixture.createUser();
        m_backend = std::make_unique<BackendClient>(QUrl(m_fixture.server().baseUrl()));
        m_backend->setAccessToken(m_user.token);
        m_api = std::make_unique<BackendApi>(*m_backend);
    }

    void init() { newService(m_fixture.speechUrl()); }

    void configurationByMode_data()
    {
        QTest::addColumn<QString>("languageA");
        QTest::addColumn<QString>("languageB");
        QTest::addColumn<QString>("translation");
        // With "any" on side A the service asks for one-way translation to B only; two real
        // languages give two-way.
        QTest::newRow("one-way") << "any"
                                 << "es"
                                 << R"({"type":"one_way","target_language":"es"})";
        QTest::newRow("two-way") << "en"
                                 << "es"
                                 << R"({"type":"two_way","language_a":"en","language_b":"es"})";
    }
    void configurationByMode()
    {
        QFETCH(QString, languageA);
        QFETCH(QString, languageB);
        QFETCH(QString, translation);
        const int before = m_fixture.requests("/transcribe-websocket").size();
        script({});
        start(languageA, languageB); // sent before the connection is open: queued, not lost
        QTRY_COMPARE(m_fixture.requests("/transcribe-websocket").size(), before + 1);
        // Compared as an exact string, so the JSON must be compact and its fields in this order.
        QCOMPARE(lastConfiguration(),
                 R"({"api_key":"[redacted]","audio_format":"pcm_s16le","sample_rate":16000,)"
                 R"("num_channels":1,"model":"stt-rt-preview","translation":)" +
                     translation + R"(,"enable_speaker_diarization":true})");
        await(m_service->stop());
    }

    void twoWaySidesFollowTheLanguage()
    {
        // In the first message "Bonjour", in a third language, and "?", with no language, reach
        // neither side. " wor" and " mun" are never published because each side also had a final
        // in that message. The second message adds " Thanks" to A and " Gracias" to B. The empty
        // third message clears both partials, giving the 10 publications.
        script({step({token("Hello", "en", true), token(" wor", "en", false),
                      token("Hola", "es", true), token(" mun", "es", false),
                      token("Bonjour", "fr", true), token("?", QString(), true)}),
                // Spanish spoken: its own side, and its English translation opposite.
                step({token(" Gracias", "es", true), token(" Thanks", "en", true)}, 3200),
                step({})});
        start("en", "es");
        m_service->sendAudio(QByteArray(3200, '\1')); // straight after start: queued, then sent
        QTRY_COMPARE(m_published.size(), 10);
        // Finals accumulate per side, and A is published before B even when B's token came first.
        QCOMPARE(m_published, QStringList({"finalA:Hello", "finalB:Hola", "partialA:", "partialB:",
                                           "finalA:Hello Thanks", "finalB:Hola Gracias",
                                           "partialA:", "partialB:", "partialA:", "partialB:"}));
        await(m_service->stop());
    }

    void twoWayPartialsAndOneLanguageOnBothSides()
    {
        script({step({token("Uh", "en", false)}), step({})});
        start("en", "en");
        // With the same language on both sides the partial "Uh" shows on both; the empty second
        // message clears them.
        QTRY_COMPARE(m_published.size(), 4);
        QCOMPARE(m_published,
                 QStringList({"partialA:Uh", "partialB:Uh", "partialA:", "partialB:"}));
        await(m_service->stop());
    }

    void oneWaySidesAndTheDetectedLanguage()
    {
        script(
            {step({token("Guten", "de", true, "original"), token(" Tag", "de", false, "original"),
                   token("Good", "en", true, "translation"),
                   token(" day", "en", false, "translation")}),
             // The same language again, the target language as spoken, no status at all,
             // and a status the page does not know.
             step({token(" Morgen", "de", true, "original"), token(" OK", "en", true, "original"),
                   token(" ja", QString(), true), token("?", "de", true, "pending")}),
             step({token(" Salut", "fr", true, "original")})});
        // In the first message "Good", marked "translation", goes to B. In the second, "de"
        // repeats without a new detection. " OK", in English but "original", and " ja", with no
        // status, both go to A. "?" with "pending" is dropped. The third message's French raises
        // "detected:fr".
        start("any", "en");
        QTRY_COMPARE(m_published.size(), 12);
        // A final token clears its side's partial text of the same message.
        QCOMPARE(m_published,
                 QStringList({"detected:de", "finalA:Guten", "finalB:Good",
                              "partialA:", "partialB:", "finalA:Guten Morgen OK ja",
                              "partialA:", "partialB:", "detected:fr",
                              "finalA:Guten Morgen OK ja Salut", "partialA:", "partialB:"}));
        await(m_service->stop());
    }

    void errorMessageWinsOverTokens()
    {
        // The message has both an error and a final token; only the error is published, and the
        // close that follows counts as one lost connection.
        script(
            {step({}),
             QJsonObject{{"message", QJsonObject{{"error_message", "Quota exceeded"},
                                                 {"tokens", QJsonArray{token("x", "en", true)}}}}},
             QJsonObject{{"close", true}}});
        start("en", "es");
        QTRY_COMPARE(m_lost, 1);
        QCOMPARE(m_published,
                 QStringList({"partialA:", "partialB:", "error:Soniox error: Quota exceeded"}));
        QVERIFY(!m_service->isConnected());
        // After the loss, audio is dropped and stop returns at once, so m_lost stays 1.
        m_service->sendAudio(QByteArray(3200, '\1')); // dropped: the session is over
        await(m_service->stop());                     // nothing to wait for
        QCOMPARE(m_lost, 1);
    }

    void stopWaitsForTheLastFinalWords()
    {
        // The last words come only once the audio has ended.
        script({step({token("Almost", "en", false)}),
                step({token("Almost done", "en", true), token("Casi", "es", true)}, 1 << 30)});
        start("en", "es");
        QTRY_COMPARE(m_published.size(), 2);
        await(m_service->stop());
        // The finals published during stop are delivered by the event loop.
        QCoreApplication::processEvents();
        QVERIFY2(m_published.contains("finalA:Almost done"), qPrintable(m_published.join('|')));
        QVERIFY(m_published.contains("finalB:Casi"));
        QCOMPARE(m_lost, 0); // the session ended because we ended it
    }

    void aNewStartForgetsTheLastSession()
    {
        script({step({token("One", "de", true, "original")})});
        start("any", "en");
        QTRY_COMPARE(m_published.size(), 4);
        await(m_service->stop());
        m_published.clear();
        script({step({token("Zwei", "de", true, "original")})});
        start("any", "en");
        QTRY_COMPARE(m_published.size(), 4);
        // "detected:de" comes again even though the last session detected the same language, so a
        // start resets detection.
        QCOMPARE(m_published.mid(0, 2), QStringList({"detected:de", "finalA:Zwei"}));
        await(m_service->stop());
    }

    void unreachableServiceIsAnErrorAndALostSession()
    {
        // Nothing listens on port 1, so the connection fails: one error publication and one lost
        // session.
        newService(QStringLiteral("ws://127.0.0.1:1/transcribe-websocket"));
        await(m_service->start("key", "en", "es"));
        QTRY_COMPARE(m_lost, 1);
        QCOMPARE(m_published.size(), 1);
        QVERIFY(m_published.first().startsWith("error:WebSocket error: "));
    }

    void disposedServicePublishesNothing()
    {
        script({});
        start("en", "es");
        // Feeding the message directly publishes through queued delivery, so dispose on the next
        // line comes before anything reaches the slots.
        m_service->_handleMessage(
            R"({"tokens":[{"text":"Late","language":"en","is_final":true}]})");
        m_service->dispose(); // what the message published is still queued: it never arrives
        QTest::qWait(300);
        QVERIFY(m_published.isEmpty());
    }

    void disposingEndsAStopThatWaits()
    {
        // The scripted words never come, so stop would wait forever; dispose must end that wait
        // without publishing anything.
        script({step({token("Never", "en", true)}, 1 << 30)});
        start("en", "es");
        bool stopped = false;
        // The coroutine outlives this expression: its lambda must too.
        const auto stopAndNote = [&]() -> QCoro::Task<> {
            co_await m_service->stop();
            stopped = true;
        };
        // The task is kept so the coroutine keeps running while dispose is called.
        auto stopping = stopAndNote();
        m_service->dispose();
        QTRY_VERIFY(stopped);
        QVERIFY(m_published.isEmpty());
    }
};

// The service needs no window, so no GUI application is created.
QTEST_GUILESS_MAIN(TestTranslationService)
#include "tst_translation_service.moc"
