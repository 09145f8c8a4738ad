// Launching the real executable: a configuration that must not start (a sign-in setting missing,
// an address that would carry a secret in the clear) stops it with a clear error; a later launch
// hands over to the running instance, which brings its window to the front; windowless runs and
// screenshots run on their own.
#include "desktop_process.h"
#include "wait_until.h"

#include <QProcess>
#include <QTest>

namespace {

constexpr char kGoodEnv[] =
    "AUTH0_DOMAIN=http://"
    "127.0.0.1:9\nAUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=vellora\n";
constexpr char kBroughtForward[] = "bringing the window to the front";

} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString envFile(const QByteArray &contents)
    {
        const QString path = m_dir.filePath(
            QStringLiteral("%1.env").arg(QString::fromLatin1(contents.toHex().left(16))));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
        return path;
    }

    QProcessEnvironment environment(const QString &envFilePath)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELLORA_ENV_FILE", envFilePath);
        env.insert("VELLORA_INSTANCE_NAME", m_dir.filePath("instance"));
        env.insert("VELLORA_DOCUMENTS_DIR", m_dir.filePath("Documents"));
        env.insert("XDG_STATE_HOME", m_dir.filePath("state"));
        return env;
    }

    int run(const QStringList &arguments, const QProcessEnvironment &env, QByteArray *err)
    {
        const DesktopRun run = runDesktop(arguments, env);
        *err = run.err;
        return run.exitCode;
    }

private slots:
    void configurationThatMustNotStart_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QString>("backendUrl"); // "": the default
        QTest::addColumn<QString>("error");
        QTest::newRow("no sign-in domain")
            << QByteArray("AUTH0_CLIENT_ID=vellora-desktop\nAUTH0_CUSTOM_SCHEME=vellora\n") << ""
            << "does not set AUTH0_DOMAIN";
        QTest::newRow("empty client id")
            << QByteArray("AUTH0_DOMAIN=auth.example.com\nAUTH0_CLIENT_ID=\n") << ""
            << "does not set AUTH0_CLIENT_ID";
        QTest::newRow("backend in the clear") << QByteArray(kGoodEnv) << "http://api.example.com"
                                              << "the access token would travel in the clear";
    }
    void configurationThatMustNotStart()
    {
        QFETCH(QByteArray, env);
        QFETCH(QString, backendUrl);
        QFETCH(QString, error);
        QProcessEnvironment environment = this->environment(envFile(env));
        if (!backendUrl.isEmpty())
            environment.insert("VELLORA_BACKEND_URL", backendUrl);
        QByteArray err;
        QCOMPARE(run({}, environment, &err), 2);
        QVERIFY2(err.contains(error.toUtf8()), err.constData());
    }

    void laterLaunchBringsTheRunningOneForward()
    {
        const QProcessEnvironment env = environment(envFile(kGoodEnv));
        QProcess first;
        QByteArray firstLog;
        connect(&first, &QProcess::readyReadStandardError, this,
                [&] { firstLog += first.readAllStandardError(); });
        first.setProcessEnvironment(env);
        first.start(QStringLiteral(VELLORA_DESKTOP_BINARY), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(waitUntil([&] { return QFileInfo::exists(m_dir.filePath("instance")); }, 30000));

        QByteArray err;
        QCOMPARE(run({}, env, &err), 0);
        QTRY_VERIFY_WITH_TIMEOUT(firstLog.contains(kBroughtForward), 20000);

        // Runs of their own: each does its work, and the running window stays where it is.
        QCOMPARE(run({"--transcribe", "/nonexistent.wav"}, env, &err), 2);
        QVERIFY(err.contains("Cannot open the audio file"));
        const QString shot = m_dir.filePath("shot.png");
        QCOMPARE(run({"--screenshot", shot}, env, &err), 0);
        QVERIFY(QFileInfo(shot).size() > 0);
        QCOMPARE(firstLog.count(kBroughtForward), 1);

        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestLaunch)
#include "tst_launch.moc"
