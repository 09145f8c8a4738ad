// The speech WebSocket over a real connection: recognition of synthesised speech, keys, malformed
// frames, disconnects, scripted sessions, translation, and transcription of uploaded files.
#include "wait_until.h"
#include "speech_fixture.h"

#include <QtTest>

namespace {

// A client of the speech WebSocket that collects what the server says.
class SpeechClient
{
public:
    explicit SpeechClient(const QString &url)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(url));
        QSignalSpy connected(&socket, &QWebSocket::connected);
        if (socket.state() != QAbstractSocket::ConnectedState)
            connected.wait(5000);
    }

    void configure(const QJsonObject &config) { socket.sendTextMessage(QString::fromUtf8(QJsonDocument(config).toJson())); }

    // Sends the samples in 100 ms chunks, `pace` times faster than real time.
    void stream(const QByteArray &pcm, int pace = 1)
    {
        constexpr int kChunk = 3200;
        for (qsizetype at = 0; at < pcm.size() && !closed; at += kChunk) {
            socket.sendBinaryMessage(pcm.mid(at, kChunk));
            QTest::qWait(100 / pace);
        }
    }
    void end() { socket.sendBinaryMessage(QByteArray()); }

    bool waitClosed(int ms = 30000)
    {
        return waitUntil([this] { return closed; }, ms);
    }

    QJsonArray allTokens() const
    {
        QJsonArray tokens;
        for (const QJsonObject &m : messages)
            for (const QJsonValue &t : m.value("tokens").toArray())
                tokens.append(t);
        return tokens;
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
};

QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
}

} // namespace

class TestSpeechService : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    LocalServerFixture::User m_user;

    QString key(const char *path = "/api/auth/desktop-key")
    {
        return m_fixture.postForm(QString::fromLatin1(path), {{"authID", m_user.sub}}, m_user.token).json().value("api_key").toString();
    }

    QJsonObject transcriptionConfig(const QString &apiKey, bool speakers = true, bool languages = true)
    {
        return {{"api_key", apiKey},
                {"model", "stt-rt-preview"},
                {"audio_format", "s16le"},
                {"num_channels", 1},
                {"sample_rate", 16000},
                {"enable_language_identification", languages},
                {"enable_speaker_diarization", speakers},
                {"language_hints", QJsonArray{"en"}},
                {"context", QJsonObject{{"terms", QJsonArray{"Vellora", "budget"}}}}};
    }

private slots:
    void initTestCase() { m_user = m_fixture.createUser(); }

    void recognisesSpeechLive()
    {
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(key()));
        client.stream(speechSamples("sentence1.wav"));
        client.stream(QByteArray(32000, '\0'), 2); // a second of silence closes the utterance
        client.end();
        QVERIFY(client.waitClosed());

        QVERIFY(!client.messages.isEmpty());
        QCOMPARE(client.messages.last().value("finished").toBool(), true);
        QStringList finals;
        bool sawPartialBeforeFinal = false;
        qint64 lastEnd = 0;
        for (const QJsonValue &v : client.allTokens()) {
            const QJsonObject token = v.toObject();
            if (!token.value("is_final").toBool()) {
                sawPartialBeforeFinal |= finals.isEmpty();
                continue;
            }
            QVERIFY(token.value("start_ms").toInteger() >= lastEnd);
            QVERIFY(token.value("end_ms").toInteger() > token.value("start_ms").toInteger());
            lastEnd = token.value("end_ms").toInteger();
            QCOMPARE(token.value("speaker").toString(), QStringLiteral("1"));
            QCOMPARE(token.value("language").toString(), QStringLiteral("en"));
            finals << token.value("text").toString();
        }
        QVERIFY(sawPartialBeforeFinal);
        QVERIFY2(finals.size() > 1 && finals[1].startsWith(' ') && !finals[0].startsWith(' '), qPrintable(finals.join('|')));
        const QStringList expected = words(speechText("sentence1.txt"));
        const QStringList heard = words(finals.join(QString()));
        int matched = 0;
        for (const QString &w : expected)
            matched += heard.contains(w) ? 1 : 0;
        QVERIFY2(matched * 10 >= expected.size() * 7, qPrintable("heard: " + heard.join(' ')));
    }

    void flagsOffLeaveSpeakerAndLanguageOut()
    {
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(key(), false, false));
        client.stream(speechSamples("sentence5.wav"), 4);
        client.end();
        QVERIFY(client.waitClosed());
        const QJsonArray tokens = client.allTokens();
        QVERIFY(!tokens.isEmpty());
        for (const QJsonValue &t : tokens) {
            QVERIFY(!t.toObject().contains("speaker"));
            QVERIFY(!t.toObject().contains("language"));
        }
    }

    void badKeysAreRefused_data()
    {
        QTest::addColumn<QString>("apiKey");
        QTest::newRow("unknown") << "temp:made-up";
        QTest::newRow("empty") << "";
        QTest::newRow("access token instead") << "USE_ACCESS_TOKEN";
    }
    void badKeysAreRefused()
    {
        QFETCH(QString, apiKey);
        if (apiKey == "USE_ACCESS_TOKEN")
            apiKey = m_user.token;
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(apiKey));
        QVERIFY(client.waitClosed(5000));
        QCOMPARE(client.messages.size(), 1);
        QVERIFY(!client.messages.first().value("error_code").isNull());
        QVERIFY(!client.messages.first().value("error_message").toString().isEmpty());
    }

    void expiredKeyIsRefused()
    {
        const QString expired = key();
        m_fixture.server().db().exec("UPDATE speech_keys SET expires_at = 0 WHERE api_key = ?", {expired});
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(expired));
        QVERIFY(client.waitClosed(5000));
        QCOMPARE(client.messages.first().value("error_code").toInt(), 401);
    }

    void malformedFramesAreErrorsNotCrashes_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("binary");
        QTest::newRow("config not json") << QByteArray("{nope") << false;
        QTest::newRow("config an array") << QByteArray("[1,2]") << false;
        QTest::newRow("audio before config") << QByteArray(320, '\1') << true;
        QTest::newRow("wrong sample rate") << QByteArray() << false;
    }
    void malformedFramesAreErrorsNotCrashes()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, binary);
        SpeechClient client(m_fixture.speechUrl());
        if (binary)
            client.socket.sendBinaryMessage(first);
        else if (first.isEmpty()) {
            QJsonObject config = transcriptionConfig(key());
            config.insert("sample_rate", 44100);
            client.configure(config);
        } else
            client.socket.sendTextMessage(QString::fromUtf8(first));
        QVERIFY(client.waitClosed(5000));
        QVERIFY(!client.messages.isEmpty());
        QVERIFY(client.messages.first().contains("error_code"));
    }

    void clientThatVanishesMidStream()
    {
        {
            SpeechClient client(m_fixture.speechUrl());
            client.configure(transcriptionConfig(key()));
            client.stream(speechSamples("sentence2.wav").left(32000), 4);
            client.socket.abort();
        }
        QTest::qWait(300);
        // The server goes on serving.
        SpeechClient next(m_fixture.speechUrl());
        next.configure(transcriptionConfig(key()));
        next.stream(speechSamples("sentence5.wav"), 4);
        next.end();
        QVERIFY(next.waitClosed());
        QCOMPARE(next.messages.last().value("finished").toBool(), true);
    }

    void scriptedSessionPlaysItsMessages()
    {
        const QString apiKey = key();
        const QJsonObject first{{"tokens", QJsonArray{QJsonObject{{"text", "Hi"}, {"is_final", false}}}}};
        const QJsonObject second{{"tokens", QJsonArray{QJsonObject{{"text", "Hi"}, {"is_final", true}, {"speaker", "2"}}}}};
        m_fixture.script({{"key", apiKey},
                          {"steps", QJsonArray{QJsonObject{{"message", first}},
                                               QJsonObject{{"message", second}, {"afterAudioBytes", 6400}, {"delayMs", 50}}}}});
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(apiKey));
        QTRY_COMPARE(client.messages.size(), 1);
        QCOMPARE(client.messages[0], first);
        client.socket.sendBinaryMessage(QByteArray(3200, '\0'));
        QTest::qWait(200);
        QCOMPARE(client.messages.size(), 1); // not before 6400 bytes of audio
        client.socket.sendBinaryMessage(QByteArray(3200, '\0'));
        QTRY_COMPARE(client.messages.size(), 2);
        QCOMPARE(client.messages[1], second);
        client.end();
        QVERIFY(client.waitClosed(5000));
        QCOMPARE(client.messages.last().value("finished").toBool(), true);
    }

    void scriptCanCloseTheConnection()
    {
        m_fixture.script({{"sub", m_user.sub}, {"steps", QJsonArray{QJsonObject{{"close", true}, {"delayMs", 100}}}}});
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(key()));
        QVERIFY(client.waitClosed(5000));
        QVERIFY(client.messages.isEmpty());
    }

    void translatesOneWayIntoSpanish()
    {
        SpeechClient client(m_fixture.speechUrl());
        client.configure({{"api_key", key("/api/auth/translate-key")},
                          {"audio_format", "pcm_s16le"},
                          {"sample_rate", 16000},
                          {"num_channels", 1},
                          {"model", "stt-rt-preview"},
                          {"translation", QJsonObject{{"type", "one_way"}, {"target_language", "es"}}},
                          {"enable_speaker_diarization", true}});
        client.stream(speechSamples("sentence5.wav"), 4);
        client.end();
        QVERIFY(client.waitClosed());
        QString original;
        QString translation;
        for (const QJsonValue &v : client.allTokens()) {
            const QJsonObject t = v.toObject();
            if (!t.value("is_final").toBool())
                continue;
            if (t.value("translation_status").toString() == "original") {
                QCOMPARE(t.value("language").toString(), QStringLiteral("en"));
                original += t.value("text").toString();
            } else if (t.value("translation_status").toString() == "translation") {
                QCOMPARE(t.value("language").toString(), QStringLiteral("es"));
                translation += t.value("text").toString();
            }
        }
        QVERIFY2(original.contains("thank", Qt::CaseInsensitive), qPrintable(original));
        QVERIFY2(translation.contains("gracias", Qt::CaseInsensitive), qPrintable(translation));
    }

    void unsupportedTranslationPairIsAnError()
    {
        SpeechClient client(m_fixture.speechUrl());
        client.configure({{"api_key", key("/api/auth/translate-key")},
                          {"audio_format", "pcm_s16le"},
                          {"sample_rate", 16000},
                          {"num_channels", 1},
                          {"translation", QJsonObject{{"type", "two_way"}, {"language_a", "de"}, {"language_b", "ja"}}}});
        QVERIFY(client.waitClosed(10000));
        QVERIFY(client.messages.first().value("error_message").toString().contains("Unsupported"));
    }

    void uploadedFilesAreTranscribed_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("flac") << "flac";
        QTest::newRow("ogg") << "ogg";
        QTest::newRow("wav") << "wav";
    }
    void uploadedFilesAreTranscribed()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString encoded = dir.filePath("speech." + format);
        const int rc = QProcess::execute("sox", {QStringLiteral(VELLORA_SPEECH_DATA "/sentence3.wav"), encoded});
        if (rc != 0 || !QFile::exists(encoded))
            QSKIP("sox cannot write this format here");
        QFile file(encoded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QByteArray body = "--B\r\nContent-Disposition: form-data; name=\"authID\"\r\n\r\n" + m_user.sub.toUtf8()
                          + "\r\n--B\r\nContent-Disposition: form-data; name=\"duration\"\r\n\r\n3\r\n--B\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"speech."
                          + format.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--B--\r\n";
        const QString recordId = m_fixture.send("POST", "/api/audio/UploadSingleFile", body, "multipart/form-data; boundary=B", m_user.token)
                                     .json()
                                     .value("recordID")
                                     .toString();
        QVERIFY(!recordId.isEmpty());
        QJsonObject record;
        QTRY_VERIFY_WITH_TIMEOUT((record = m_fixture.get("/api/Transcripts/loadsingle?authID=" + m_user.sub + "&recordID=" + recordId, m_user.token)
                                              .json()
                                              .value("res")
                                              .toObject(),
                                  record.value("transcriptions").toArray().first().toObject().value("status").toInt() == 1),
                                 30000);
        const QString text = record.value("transcriptions").toArray().first().toObject().value("plainText").toString();
        QVERIFY2(text.contains("fox") || text.contains("dog") || text.contains("brown"), qPrintable(text));
    }

    void garbageUploadEndsInError()
    {
        QByteArray body = "--B\r\nContent-Disposition: form-data; name=\"authID\"\r\n\r\n" + m_user.sub.toUtf8()
                          + "\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"notes.mp3\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\nthis is not audio at all\r\n--B--\r\n";
        const QString recordId = m_fixture.send("POST", "/api/audio/UploadSingleFile", body, "multipart/form-data; boundary=B", m_user.token)
                                     .json()
                                     .value("recordID")
                                     .toString();
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.get("/api/Transcripts/loadsingle?authID=" + m_user.sub + "&recordID=" + recordId, m_user.token)
                                      .json()
                                      .value("res")
                                      .toObject()
                                      .value("status")
                                      .toString(),
                                  QStringLiteral("error"), 15000);
    }
};

QTEST_GUILESS_MAIN(TestSpeechService)
#include "tst_speech_service.moc"
