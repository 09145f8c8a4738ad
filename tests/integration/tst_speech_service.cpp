// The speech WebSocket over a real connection: recognition of synthesised speech, keys, malformed
// frames, disconnects, scripted sessions, translation, and transcription of uploaded files (and the
// refusal of playlists among them).
#include "speech_client.h"
#include "speech_fixture.h"

#include <QProcess>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Notices any open of one file, by anyone.
class FileOpenWatch
{
public:
    // The descriptor is non-blocking, so a check with nothing queued returns at once instead of
    // waiting. Close-on-exec keeps it out of processes the test starts, such as sox.
    explicit FileOpenWatch(const QString &path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Only IN_OPEN is watched on this one path; reads, closes and other events on the file are
        // never reported.
        inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    // Copying is deleted because each object owns one descriptor, which its destructor closes.
    FileOpenWatch(const FileOpenWatch &) = delete;
    FileOpenWatch &operator=(const FileOpenWatch &) = delete;
    ~FileOpenWatch() { close(m_fd); }

    // Whether the file was opened since the last call.
    bool sawOpen()
    {
        // The buffer is aligned for inotify_event and holds many queued events. Their contents are
        // never inspected, only whether any arrived.
        alignas(inotify_event) char events[4096];
        // A read drains the queued events, which resets the answer for the next call. With nothing
        // queued, the non-blocking read returns -1, so the result is false.
        return read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

QStringList words(const QString &text)
{
    // Lower-cases the text and splits it on runs of anything but a to z and the apostrophe,
    // dropping empty pieces: "Don't stop, now!" gives don't, stop, now. Digits and accented
    // letters act as separators.
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
}

} // namespace

class TestSpeechService : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    // Created once in initTestCase and used by every slot, so all keys, uploads and scripts belong
    // to the same user.
    LocalServerFixture::User m_user;

    // Each call fetches a fresh key for the shared user. The translation tests pass the
    // translate-key path instead of the default.
    QString key(const char *path = "/api/auth/desktop-key")
    {
        return m_fixture.apiKey(m_user, QString::fromLatin1(path));
    }

    // Uploads `bytes` as an audio file called `fileName`; returns the new record's id.
    QString upload(const QString &fileName, const QByteArray &bytes)
    {
        // The multipart body is built by hand with the literal boundary B, which must match the
        // Content-Type passed below. It carries the user's sub as authID, a fixed duration of 3
        // and the raw bytes as the file part.
        const QByteArray body =
            "--B\r\nContent-Disposition: form-data; name=\"authID\"\r\n\r\n" + m_user.sub.toUtf8() +
            "\r\n--B\r\nContent-Disposition: form-data; name=\"duration\"\r\n\r\n3\r\n--B\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            fileName.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes +
            "\r\n--B--\r\n";
        // A response without recordID yields an empty string, which the callers test for.
        return m_fixture
            .send("POST", "/api/audio/UploadSingleFile", body, "multipart/form-data; boundary=B",
                  m_user.token)
            .json()
            .value("recordID")
            .toString();
    }

    QJsonObject record(const QString &recordId)
    {
        // Fetches the record for the shared user and returns its res object. The upload tests poll
        // this until the status they expect appears.
        return m_fixture
            .get("/api/Transcripts/loadsingle?authID=" + m_user.sub + "&recordID=" + recordId,
                 m_user.token)
            .json()
            .value("res")
            .toObject();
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
        // The last message must mark the session finished, after every token message.
        QCOMPARE(client.messages.last().value("finished").toBool(), true);
        QStringList finals;
        bool sawPartialBeforeFinal = false;
        qint64 lastEnd = 0;
        for (const QJsonValue &v : client.allTokens()) {
            const QJsonObject token = v.toObject();
            // Partial tokens are skipped, except to note whether one arrived before the first
            // final token.
            if (!token.value("is_final").toBool()) {
                sawPartialBeforeFinal |= finals.isEmpty();
                continue;
            }
            // Final tokens must come in time order without overlap, each covering a positive span.
            // For example, a token ending at 840 ms forces the next one to start at 840 or later.
            QVERIFY(token.value("start_ms").toInteger() >= lastEnd);
            QVERIFY(token.value("end_ms").toInteger() > token.value("start_ms").toInteger());
            lastEnd = token.value("end_ms").toInteger();
            QCOMPARE(token.value("speaker").toString(), QStringLiteral("1"));
            QCOMPARE(token.value("language").toString(), QStringLiteral("en"));
            finals << token.value("text").toString();
        }
        QVERIFY(sawPartialBeforeFinal);
        // Token texts carry their own spacing: the first final token has no leading space and the
        // second has one. Joining them with no separator therefore yields the sentence.
        QVERIFY2(finals.size() > 1 && finals[1].startsWith(' ') && !finals[0].startsWith(' '),
                 qPrintable(finals.join('|')));
        const QStringList expected = words(speechText("sentence1.txt"));
        const QStringList heard = words(finals.join(QString()));
        int matched = 0;
        // Expected words are counted if heard anywhere, in any order. A word repeated in the
        // expected text counts once per occurrence.
        for (const QString &w : expected)
            matched += heard.contains(w) ? 1 : 0;
        // Integer form of at least 70 percent. With 12 expected words, 9 matches pass (90 >= 84)
        // and 8 fail (80 < 84).
        QVERIFY2(matched * 10 >= expected.size() * 7, qPrintable("heard: " + heard.join(' ')));
    }

    void flagsOffLeaveSpeakerAndLanguageOut()
    {
        SpeechClient client(m_fixture.speechUrl());
        // Both flags are off, so every token must lack both the speaker and the language fields.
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
        // A sentinel that the test replaces with the user's access token, which must not be
        // accepted as a speech key.
        QTest::newRow("access token instead") << "USE_ACCESS_TOKEN";
    }
    void badKeysAreRefused()
    {
        QFETCH(QString, apiKey);
        if (apiKey == "USE_ACCESS_TOKEN")
            apiKey = m_user.token;
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(apiKey));
        // Each bad key must end in exactly one error message with a code and text, then a close
        // within five seconds.
        QVERIFY(client.waitClosed(5000));
        QCOMPARE(client.messages.size(), 1);
        QVERIFY(!client.messages.first().value("error_code").isNull());
        QVERIFY(!client.messages.first().value("error_message").toString().isEmpty());
    }

    void expiredKeyIsRefused()
    {
        // The key is taken before the update, so it is among the keys the update expires.
        const QString expired = key();
        // Keys are stored as hashes: the user's keys all expire, this one among them.
        m_fixture.server().db().exec("UPDATE speech_keys SET expires_at = 0 WHERE sub = ?",
                                     {m_user.sub});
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
        // The empty byte array selects the branch that sends an otherwise valid configuration with
        // a sample rate of 44100.
        QTest::newRow("wrong sample rate") << QByteArray() << false;
    }
    void malformedFramesAreErrorsNotCrashes()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, binary);
        SpeechClient client(m_fixture.speechUrl());
        // Binary rows go straight onto the socket with no configuration before them.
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
        // Only the first message's error_code is asserted. The close within five seconds shows the
        // server ended the session instead of waiting.
        QVERIFY(client.messages.first().contains("error_code"));
    }

    void clientThatVanishesMidStream()
    {
        {
            SpeechClient client(m_fixture.speechUrl());
            client.configure(transcriptionConfig(key()));
            // Only the first 32000 bytes of the sentence are sent before the socket is aborted
            // without an end message. Leaving the block then destroys the client.
            client.stream(speechSamples("sentence2.wav").left(32000), 4);
            client.socket.abort();
        }
        // Gives the server time to handle the dropped connection before the next one opens.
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
        // Has no audio condition, so it is sent as soon as the configuration arrives.
        const QJsonObject first{
            {"tokens", QJsonArray{QJsonObject{{"text", "Hi"}, {"is_final", false}}}}};
        const QJsonObject second{
            {"tokens",
             QJsonArray{QJsonObject{{"text", "Hi"}, {"is_final", true}, {"speaker", "2"}}}}};
        // The script is matched by this exact key, so only a session configured with it plays
        // these steps.
        m_fixture.script({{"key", apiKey},
                          {"steps", QJsonArray{QJsonObject{{"message", first}},
                                               QJsonObject{{"message", second},
                                                           {"afterAudioBytes", 6400},
                                                           {"delayMs", 50}}}}});
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(apiKey));
        QTRY_COMPARE(client.messages.size(), 1);
        QCOMPARE(client.messages[0], first);
        // This is half of the 6400 bytes that the second step waits for.
        client.socket.sendBinaryMessage(QByteArray(3200, '\0'));
        QTest::qWait(200);
        QCOMPARE(client.messages.size(), 1); // not before 6400 bytes of audio
        // Brings the total to 6400, which releases the second message after its 50 ms delay.
        client.socket.sendBinaryMessage(QByteArray(3200, '\0'));
        QTRY_COMPARE(client.messages.size(), 2);
        QCOMPARE(client.messages[1], second);
        // The scripted steps still leave the end message producing the usual finished message.
        client.end();
        QVERIFY(client.waitClosed(5000));
        QCOMPARE(client.messages.last().value("finished").toBool(), true);
    }

    void scriptCanCloseTheConnection()
    {
        // Keyed by sub rather than by key, so any key of this user triggers it. Its only step
        // closes the connection 100 ms after configuration.
        m_fixture.script({{"sub", m_user.sub},
                          {"steps", QJsonArray{QJsonObject{{"close", true}, {"delayMs", 100}}}}});
        SpeechClient client(m_fixture.speechUrl());
        client.configure(transcriptionConfig(key()));
        QVERIFY(client.waitClosed(5000));
        // The close comes with no message before it, not even an error.
        QVERIFY(client.messages.isEmpty());
    }

    void translatesOneWayIntoSpanish()
    {
        SpeechClient client(m_fixture.speechUrl());
        // Uses a key from the translation endpoint. With one_way into es, original tokens must be
        // English and translated ones Spanish.
        client.configure(
            {{"api_key", key("/api/auth/translate-key")},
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
            // Only final tokens count, and tokens with any other translation_status are ignored.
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
        client.configure(
            {{"api_key", key("/api/auth/translate-key")},
             {"audio_format", "pcm_s16le"},
             {"sample_rate", 16000},
             {"num_channels", 1},
             {"translation",
              QJsonObject{{"type", "two_way"}, {"language_a", "de"}, {"language_b", "ja"}}}});
        QVERIFY(client.waitClosed(10000));
        // A two-way pair of de and ja must be refused with a message naming it unsupported, with
        // no audio sent.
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
        // sox picks the output format from the extension of the target file.
        const int rc = QProcess::execute(
            "sox", {QStringLiteral(VELLORA_SPEECH_DATA "/sentence3.wav"), encoded});
        // If sox lacks the encoder, it fails or writes no file, and the row is skipped rather than
        // failed.
        if (rc != 0 || !QFile::exists(encoded))
            QSKIP("sox cannot write this format here");
        QFile file(encoded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString recordId = upload("speech." + format, file.readAll());
        QVERIFY(!recordId.isEmpty());
        QJsonObject transcript;
        // The comma operator stores each fetched record before comparing, so once status 1 is
        // reached, transcript holds the record read below. Polling gives up after 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT((transcript = record(recordId), transcript.value("transcriptions")
                                                                         .toArray()
                                                                         .first()
                                                                         .toObject()
                                                                         .value("status")
                                                                         .toInt() == 1),
                                 30000);
        const QString text = transcript.value("transcriptions")
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value("plainText")
                                 .toString();
        // Any one of three words from the sentence is enough to pass.
        QVERIFY2(text.contains("fox") || text.contains("dog") || text.contains("brown"),
                 qPrintable(text));
    }

    void garbageUploadEndsInError()
    {
        // Plain text under an .mp3 name must reach the record's string status "error" within 15
        // seconds. This differs from the integer status of each transcription.
        const QString recordId = upload("notes.mp3", "this is not audio at all");
        QTRY_COMPARE_WITH_TIMEOUT(record(recordId).value("status").toString(),
                                  QStringLiteral("error"), 15000);
    }

    // A playlist names further files for the decoder to read. Uploaded, it is refused before the
    // decoder opens any of them: the file it names is real speech, which a decoder that followed
    // the playlist would transcribe, and the watch on that file sees no open at all.
    void playlistUploadsOpenNoOtherFile_data()
    {
        // An HLS playlist whose single segment line is filled in with the named file.
        const QString hls =
            QStringLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\n%1\n#EXT-X-ENDLIST\n");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("playlist"); // %1: the file it names
        QTest::addColumn<bool>("absolutePath");
        QTest::newRow("hls naming an absolute path") << "list.m3u8" << hls << true;
        QTest::newRow("hls naming a file beside it") << "list.m3u8" << hls << false;
        // An ffconcat list given a .wav name, so the extension alone does not mark it as a
        // playlist.
        QTest::newRow("concat list named .wav")
            << "speech.wav" << QStringLiteral("ffconcat version 1.0\nfile '%1'\n") << false;
    }
    void playlistUploadsOpenNoOtherFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, playlist);
        QFETCH(bool, absolutePath);
        QTemporaryDir elsewhere;
        // The absolute row keeps the file outside the server's audio directory. The other rows
        // place it in that directory, beside the uploads.
        const QString named = absolutePath ? elsewhere.filePath("named.wav")
                                           : m_fixture.server().audioDir() + "/named.wav";
        // QFile::copy does not overwrite, so a file left by an earlier row is removed first.
        QFile::remove(named);
        QVERIFY(QFile::copy(QStringLiteral(VELLORA_SPEECH_DATA "/sentence3.wav"), named));
        // The watch starts after the copy, so the copy's own open of the destination is not
        // counted.
        FileOpenWatch watch(named);

        const QString recordId =
            upload(fileName, playlist.arg(absolutePath ? named : "named.wav").toUtf8());
        QVERIFY(!recordId.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(record(recordId).value("status").toString(),
                                  QStringLiteral("error"), 15000);
        // This is checked only after the record has reached error, so the server has finished with
        // the upload.
        QVERIFY(!watch.sawOpen());

        QFile opened(named); // the watch does see an open
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QVERIFY(watch.sawOpen());
    }
};

QTEST_GUILESS_MAIN(TestSpeechService)
#include "tst_speech_service.moc"
