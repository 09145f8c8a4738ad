// The executable's command line: help, version and refusals need no display; a terminal user signs
// in through the browser (played by a script, as $BROWSER), transcribes with that sign-in, and
// signs out.
#include "desktop_process.h"
#include "speech_fixture.h"

#include <QTest>

namespace {

// The user's browser: approves the sign-in page at once and hands the address it is sent back to
// to a launch of the app, as the desktop does with vellora:// addresses.
constexpr char kBrowser[] = R"(#!/bin/sh
back=$(curl -s -o /dev/null -w '%{redirect_url}' "$1&auto_approve=1&name=Grace%20Hopper&email=grace%40example.com")
case "$back" in
  vellora://callback*) exec "$VELLORA_DESKTOP" "$back" ;;
esac
)";

// The exit code and the UTF-8 decoded standard output and error of one run of the executable.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private:
    SpeechFixture m_fixture;
    // All runs share this one home, which lets a later run find the sign-in an earlier run saved.
    QTemporaryDir m_home;

    QProcessEnvironment environment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The env file, the server addresses, the documents folder, the instance name and the XDG
        // state, data and config folders all point into the temporary home or the fixture.
        env.insert("VELLORA_ENV_FILE", m_home.filePath("env"));
        env.insert("VELLORA_BACKEND_URL", m_fixture.server().baseUrl());
        env.insert("VELLORA_SPEECH_URL", m_fixture.speechUrl());
        env.insert("VELLORA_DOCUMENTS_DIR", m_home.filePath("Documents"));
        env.insert("VELLORA_INSTANCE_NAME", m_home.filePath("instance"));
        env.insert("XDG_STATE_HOME", m_home.filePath("state"));
        env.insert("XDG_DATA_HOME", m_home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        // $BROWSER is the sign-in script, which execs the VELLORA_DESKTOP binary with the callback
        // address it is sent back to.
        env.insert("BROWSER", m_home.filePath("browser"));
        env.insert("VELLORA_DESKTOP", VELLORA_DESKTOP_BINARY);
        // Nothing here may need a display.
        for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(display);
        return env;
    }

    Run run(const QStringList &arguments)
    {
        const DesktopRun run = runDesktop(arguments, environment());
        return {run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
    }

    // The file is made owner read, write and execute, so the browser script can run; the env file
    // gets the same mode.
    static void write(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void initTestCase()
    {
        // The auth domain is the fixture server, and the scheme "vellora" matches the callback
        // addresses the browser script hands back to the app.
        write(m_home.filePath("env"),
              QStringLiteral(
                  "AUTH0_DOMAIN=%1\nAUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=vellora\n")
                  .arg(m_fixture.server().baseUrl())
                  .toUtf8());
        write(m_home.filePath("browser"), kBrowser);
    }

    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Output and error are checked as substrings, so each row names only a distinctive part of
        // the expected text.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--sign-in"
                              << "";
        QTest::newRow("short help") << QStringList{"-h"} << 0 << "--transcribe <FILE>"
                                    << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "vellora_desktop 0.1.0"
                                 << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                        << "Unknown option 'frobnicate'.";
        QTest::newRow("missing value") << QStringList{"--transcribe"} << 2 << ""
                                       << "Missing value after '--transcribe'.";
        QTest::newRow("two commands") << QStringList{"--sign-in", "--sign-out"} << 2 << ""
                                      << "Choose one of --transcribe, --sign-in and --sign-out.";
        QTest::newRow("option of another command")
            << QStringList{"--sign-in", "--speakers"} << 2 << ""
            << "--speakers goes with --transcribe.";
        QTest::newRow("unknown theme") << QStringList{"--theme", "pink"} << 2 << ""
                                       << "Unknown theme 'pink'";
        QTest::newRow("stray argument") << QStringList{"notes.txt"} << 2 << ""
                                        << "Unexpected argument 'notes.txt'.";
    }
    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run result = run(arguments);
        // The error output serves as the failure message, so a wrong exit code shows why.
        QVERIFY2(result.exitCode == exitCode, qPrintable(result.err));
        QVERIFY2(result.out.contains(out), qPrintable(result.out));
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
        // Exit code 2 is the usage error in every row, and each such message must point the user
        // to --help.
        if (exitCode == 2)
            QVERIFY(result.err.contains("--help"));
    }

    void signInTranscribeAndSignOut()
    {
        Run signIn = run({"--sign-in"});
        QVERIFY2(signIn.exitCode == 0, qPrintable(signIn.err));
        QCOMPARE(signIn.out.trimmed(), "Signed in as Grace Hopper <grace@example.com>");
        // The authorize address appears on standard error for the user, and its absence on the
        // second run shows no browser was started.
        QVERIFY(signIn.err.contains("/authorize?"));

        // Signed in already: said so, no browser.
        signIn = run({"--sign-in"});
        QCOMPARE(signIn.exitCode, 0);
        QVERIFY(signIn.out.startsWith("Signed in as Grace Hopper <grace@example.com> (already"));
        QVERIFY(!signIn.err.contains("/authorize?"));

        const Run transcribe = run({"--transcribe", VELLORA_SPEECH_DATA "/sentence1.wav"});
        QVERIFY2(transcribe.exitCode == 0, qPrintable(transcribe.err));
        QVERIFY2(!transcribe.out.trimmed().isEmpty(), qPrintable(transcribe.err));

        const Run signOut = run({"--sign-out"});
        QVERIFY2(signOut.exitCode == 0, qPrintable(signOut.err));
        QCOMPARE(signOut.out.trimmed(), "Signed out");
        // Exit code 3 means transcription was refused because no one is signed in, which shows
        // sign-out removed the saved sign-in.
        QCOMPARE(run({"--transcribe", VELLORA_SPEECH_DATA "/sentence1.wav"}).exitCode, 3);
        QCOMPARE(run({"--sign-out"}).out.trimmed(), "Not signed in");
    }
};

// No QGuiApplication is created, which matches runs that must work without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
