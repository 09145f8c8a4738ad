// The headless transcription end to end: the real executable, signed in through the keychain, plays
// synthesised speech into a live session against the local server with real recognition, prints
// the transcript, and saves the recording as the dashboard's auto-save does.
#include "await.h"
#include "desktop_process.h"
#include "keychain_settings_store.h"
#include "speech_fixture.h"

#include <QTest>

class TestTranscribeCommand : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    QTemporaryDir m_home;

    QProcessEnvironment environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELLORA_BACKEND_URL", m_fixture.server().baseUrl());
        env.insert("VELLORA_SPEECH_URL", m_fixture.speechUrl());
        env.insert("VELLORA_DOCUMENTS_DIR", m_home.filePath("Documents"));
        env.insert("XDG_STATE_HOME", m_home.filePath("state"));
        return env;
    }

    // Runs the command while this process keeps serving the local server's sockets.
    int run(const QStringList &arguments, QByteArray *out, QByteArray *err,
            const QProcessEnvironment &env = {})
    {
        const DesktopRun run = runDesktop(arguments, env.isEmpty() ? environment() : env);
        *out = run.out;
        *err = run.err;
        return run.exitCode;
    }

private slots:
    void signedOutIsAClearError()
    {
        KeychainSettingsStore store(QStringLiteral("com.vellora.desktop"),
                                    m_home.filePath("settings.json"));
        await(store.removeAll());
        QByteArray out, err;
        QCOMPARE(run({"--transcribe", VELLORA_SPEECH_DATA "/sentence1.wav"}, &out, &err), 3);
        QVERIFY(err.contains("not signed in"));
    }

    void notAWavFileIsAClearError()
    {
        QByteArray out, err;
        QCOMPARE(run({"--transcribe", "/nonexistent.wav"}, &out, &err), 2);
        QVERIFY(err.contains("Cannot open the audio file"));
    }

    // The access token never travels in the clear to another machine.
    void plainHttpToAnotherMachineIsRefused()
    {
        QProcessEnvironment env = environment();
        env.insert("VELLORA_BACKEND_URL", "http://192.0.2.1:8470");
        QByteArray out, err;
        QCOMPARE(run({"--transcribe", VELLORA_SPEECH_DATA "/sentence1.wav"}, &out, &err, env), 2);
        QVERIFY2(err.contains("would travel in the clear"), err.constData());
    }

    void transcribesAndSavesARecording()
    {
        const auto user = m_fixture.createUser("Casey", "casey@example.com");
        KeychainSettingsStore store(QStringLiteral("com.vellora.desktop"),
                                    m_home.filePath("settings.json"));
        await(store.read("probe"));
        QVERIFY2(!store.usesFallback(),
                 "needs a Secret Service: run through tests/support/with-keyring");
        await(store.write("access_token", user.token));
        await(store.write("user_sub", user.sub));

        QByteArray out, err;
        QCOMPARE(run({"--transcribe", VELLORA_SPEECH_DATA "/sentence4.wav", "--speakers",
                      "--languages", "--hint", "en"},
                     &out, &err),
                 0);
        const QString text = QString::fromUtf8(out).trimmed();
        QVERIFY2(text.startsWith("S1 [EN]: "), qPrintable(text + "\n" + err));
        QVERIFY2(text.contains("budget") && text.contains("month"), qPrintable(text));

        // Stored locally with its WAV file...
        QFile local(m_home.filePath("Documents/vellora/transcripts.json"));
        QVERIFY(local.open(QIODevice::ReadOnly));
        const QJsonObject entry =
            QJsonDocument::fromJson(local.readAll()).array().first().toObject();
        QCOMPARE(entry.value("transcript").toString(), text);
        QVERIFY(QFile::exists(m_home.filePath("Documents/") + entry.value("wavPath").toString()));
        QVERIFY(!entry.value("tokens").toArray().isEmpty());

        // ...and at the backend: tokens, duration, completion and the upload, under one key.
        const QString key = entry.value("token").toString();
        QVERIFY(!m_fixture.requests("/api/audio/token").isEmpty());
        QVERIFY(!m_fixture.requests("/api/audio/saveDuration").isEmpty());
        QCOMPARE(m_fixture.requests("/api/audio/complete").size(), 1);
        QCOMPARE(m_fixture.requests("/api/audio/upload")
                     .first()
                     .toObject()
                     .value("multipart")
                     .toObject()
                     .value("field:token")
                     .toString(),
                 key);
        const QJsonArray cloud =
            m_fixture.get("/api/Transcripts/load/v3?authID=" + user.sub, user.token)
                .json()
                .value("res")
                .toArray();
        QCOMPARE(cloud.size(), 1);
        QCOMPARE(cloud.first().toObject().value("liveTokenID").toString(), key);

        // The log of the whole run holds no key, no token and none of the words said.
        QFile log(m_home.filePath("state/vellora/vellora.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logText = log.readAll();
        QVERIFY(logText.contains("Sending config"));
        QVERIFY(!logText.contains(user.token.toUtf8()));
        QVERIFY(!logText.contains(key.toUtf8()));
        QVERIFY(!logText.contains("budget"));
    }
};

QTEST_GUILESS_MAIN(TestTranscribeCommand)
#include "tst_transcribe_command.moc"
