// A recording survives the App being killed: the real App in a real window records speech (the
// local server recognising it), is killed with SIGKILL in the middle, and the next start offers
// the recording back; "Recover" stores its audio and the words spoken before the kill.
//
// The killed App runs in a second process: this executable started again with
// `--record-until-killed`, reaching the local server that this process serves.
#include "app_in_window.h"
#include "notifier.h"
#include "recording_manager.h"
#include "wait_until.h"

#include <QProcess>
#include <QQuickStyle>

#include <csignal>

namespace {
constexpr char recordArgument[] = "--record-until-killed";

// The second process: signed in, it starts recording and then waits to be killed.
int recordUntilKilled(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const LocalServerFixture::User user{qEnvironmentVariable("TEST_USER_SUB"),
                                        qEnvironmentVariable("TEST_USER_TOKEN")};
    AppInWindow window(
        {qEnvironmentVariable("TEST_BASE_URL"), qEnvironmentVariable("TEST_SPEECH_URL")},
        QDir(qEnvironmentVariable("TEST_HOME")), user,
        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
    QQuickItem *button = nullptr;
    if (!waitUntil([&] { return (button = window.named("mainButton")) != nullptr; }, 10000))
        return 1;
    window.click(button);
    return app.exec();
}
} // namespace

class TestRecordingRecovery : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    QTemporaryDir m_home;

    // The file the running recording keeps on disk: "" until it has one.
    QString journalFile(const char *name) const
    {
        const QDir recovery(m_home.filePath("state/recovery"));
        const QStringList folders = recovery.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.isEmpty() ? QString() : recovery.filePath(folders.first() + "/" + name);
    }
    QString journaledTranscript() const
    {
        QFile state(journalFile("recording.json"));
        return state.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(state.readAll())
                                                     .object()
                                                     .value("transcript")
                                                     .toString()
                                               : QString();
    }
    qint64 journaledAudioBytes() const { return QFileInfo(journalFile("recording.pcm")).size(); }

private slots:
    void killedMidRecordingThenRecovered()
    {
        const auto user = m_fixture.createUser("Ada Lovelace", "ada@example.com");

        QProcess recorder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TEST_USER_SUB", user.sub);
        env.insert("TEST_USER_TOKEN", user.token);
        env.insert("TEST_BASE_URL", m_fixture.server().baseUrl());
        env.insert("TEST_SPEECH_URL", m_fixture.speechUrl());
        env.insert("TEST_HOME", m_home.path());
        recorder.setProcessEnvironment(env);
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        recorder.start(QCoreApplication::applicationFilePath(), {recordArgument});
        QVERIFY(recorder.waitForStarted());

        // Killed once the words of the first seconds have reached the disk.
        QVERIFY2(waitUntil([&] { return journaledTranscript().contains("meeting"); }, 30000),
                 qPrintable(journaledTranscript()));
        const QString spokenBeforeKill = journaledTranscript();
        const qint64 audioBeforeKill = journaledAudioBytes();
        ::kill(pid_t(recorder.processId()), SIGKILL);
        QVERIFY(recorder.waitForFinished(5000));
        QCOMPARE(recorder.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFile::exists(m_home.filePath("Documents/vellora/transcripts.json")));

        // The next start offers it back.
        AppInWindow app(m_fixture, m_home, user,
                        QStringLiteral(VELLORA_SPEECH_DATA "/sentence2.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(app.named("recoverInterruptedButton"), 10000);
        QVERIFY(app.find([](QQuickItem *item) {
            return item->property("text").toString().contains(
                "was interrupted before it was saved");
        }));
        QStringList toasts;
        Notifier &notifier = app.context().notifier();
        connect(&notifier, &Notifier::toastChanged, this, [&] {
            if (notifier.isToastShown())
                toasts << notifier.toastMessage();
        });
        app.click(app.named("recoverInterruptedButton"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts, QStringList({"Recording recovered and saved."}), 10000);
        QTRY_VERIFY(!app.named("recoverInterruptedButton"));

        QFile store(m_home.filePath("Documents/vellora/transcripts.json"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QJsonArray entries = QJsonDocument::fromJson(store.readAll()).array();
        QCOMPARE(entries.size(), 1);
        const QJsonObject entry = entries.first().toObject();
        QVERIFY(entry.value("transcript").toString().startsWith(spokenBeforeKill));
        QVERIFY(!entry.value("tokens").toArray().isEmpty());
        QFileInfo wav(m_home.filePath("Documents/") + entry.value("wavPath").toString());
        QVERIFY(wav.isFile());
        QVERIFY(wav.size() >= 44 + audioBeforeKill);
        QCOMPARE(entry.value("durationSeconds").toInteger(), (wav.size() - 44) / 32000);
        QVERIFY(QDir(m_home.filePath("state/recovery")).isEmpty());
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], recordArgument) == 0)
        return recordUntilKilled(argc, argv);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestRecordingRecovery test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recording_recovery.moc"
