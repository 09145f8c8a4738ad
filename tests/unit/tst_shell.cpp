// Start-up pieces of the shell: the configuration file and the service addresses, the saved
// theme, toasts and snack-bars.
#include "app_config.h"
#include "app_context.h"
#include "await.h"
#include "dot_env.h"
#include "memory_settings_store.h"
#include "my_app.h"
#include "notifier.h"
#include "theme_mode.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

namespace {
std::shared_ptr<AppContext> contextWith(std::shared_ptr<SettingsStore> store)
{
    return std::make_shared<AppContext>(DotEnv(), AppConfig{}, std::move(store));
}
} // namespace

class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void dotEnvParsesLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(".env");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# comment\n\nAUTH0_DOMAIN=auth.example.com\nAUTH0_CLIENT_ID = \"abc=def\"\n"
                   "export AUTH0_CUSTOM_SCHEME='vellora'\nnot a pair\n");
        file.close();
        QString error;
        const auto env = DotEnv::loadFile(path, &error);
        QVERIFY(env);
        QCOMPARE(env->value("AUTH0_DOMAIN"), QStringLiteral("auth.example.com"));
        QCOMPARE(env->value("AUTH0_CLIENT_ID"), QStringLiteral("abc=def"));
        QCOMPARE(env->value("AUTH0_CUSTOM_SCHEME"), QStringLiteral("vellora"));
        QVERIFY(!env->contains("not a pair"));
    }

    void missingDotEnvIsAClearError()
    {
        qputenv("VELLORA_ENV_FILE", "/nonexistent/vellora/.env");
        QString error;
        QVERIFY(!DotEnv::load(&error));
        QVERIFY2(error.contains("/nonexistent/vellora/.env"), qPrintable(error));
        qunsetenv("VELLORA_ENV_FILE");
    }

    void dotEnvNeedsTheSignInSettings_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("missing"); // "": it loads
        QTest::newRow("both") << QByteArray("AUTH0_DOMAIN=a.example.com\nAUTH0_CLIENT_ID=abc\n")
                              << "";
        QTest::newRow("no domain") << QByteArray("AUTH0_CLIENT_ID=abc\n") << "AUTH0_DOMAIN";
        QTest::newRow("empty domain")
            << QByteArray("AUTH0_DOMAIN=\nAUTH0_CLIENT_ID=abc\n") << "AUTH0_DOMAIN";
        QTest::newRow("domain commented out")
            << QByteArray("# AUTH0_DOMAIN=a.example.com\nAUTH0_CLIENT_ID=abc\n") << "AUTH0_DOMAIN";
        QTest::newRow("no client id")
            << QByteArray("AUTH0_DOMAIN=a.example.com\n") << "AUTH0_CLIENT_ID";
        QTest::newRow("quoted empty client id")
            << QByteArray("AUTH0_DOMAIN=a.example.com\nAUTH0_CLIENT_ID=\"\"\n")
            << "AUTH0_CLIENT_ID";
        QTest::newRow("blank client id")
            << QByteArray("AUTH0_DOMAIN=a.example.com\nAUTH0_CLIENT_ID='  '\n")
            << "AUTH0_CLIENT_ID";
        QTest::newRow("empty file") << QByteArray() << "AUTH0_DOMAIN";
    }
    void dotEnvNeedsTheSignInSettings()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, missing);
        QTemporaryDir dir;
        const QString path = dir.filePath(".env");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        qputenv("VELLORA_ENV_FILE", path.toUtf8());
        QString error;
        const auto env = DotEnv::load(&error);
        qunsetenv("VELLORA_ENV_FILE");
        QCOMPARE(env.has_value(), missing.isEmpty());
        if (!env)
            QVERIFY2(error.contains(missing) && error.contains(path), qPrintable(error));
    }

    void addressesThatCarrySecrets_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error"); // a part of the start-up error; "": it starts
        const QByteArray backend = "VELLORA_BACKEND_URL";
        const QByteArray speech = "VELLORA_SPEECH_URL";
        const QString clear = "the access token would travel in the clear";
        QTest::newRow("https") << backend << "https://api.example.com"
                               << "";
        QTest::newRow("http to 127.0.0.1") << backend << "http://127.0.0.1:8470"
                                           << "";
        QTest::newRow("http to 127.45.6.7") << backend << "http://127.45.6.7/api"
                                            << "";
        QTest::newRow("http to ::1") << backend << "http://[::1]:8470"
                                     << "";
        QTest::newRow("http to localhost") << backend << "http://LocalHost:8470"
                                           << "";
        QTest::newRow("http elsewhere") << backend << "http://api.example.com" << clear;
        QTest::newRow("http to the network") << backend << "http://10.0.0.5:8470" << clear;
        QTest::newRow("http to a localhost lookalike")
            << backend << "http://localhost.example.com" << clear;
        QTest::newRow("http to a 127 lookalike")
            << backend << "http://127.0.0.1.example.com" << clear;
        QTest::newRow("http with a password elsewhere")
            << backend << "http://me:hunter2@api.example.com" << clear;
        QTest::newRow("another scheme") << backend << "ftp://127.0.0.1"
                                        << "is not a https:// or http:// address";
        QTest::newRow("no scheme") << backend << "api.example.com"
                                   << "is not a https:// or http:// address";
        QTest::newRow("wss") << speech << "wss://speech.example.com/ws"
                             << "";
        QTest::newRow("ws to 127.0.0.1") << speech << "ws://127.0.0.1:8471/transcribe-websocket"
                                         << "";
        QTest::newRow("ws elsewhere") << speech << "ws://speech.example.com/ws"
                                      << "the speech key would travel in the clear";
        QTest::newRow("https for speech") << speech << "https://speech.example.com"
                                          << "is not a wss:// or ws:// address";
    }
    void addressesThatCarrySecrets()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, url);
        QFETCH(QString, error);
        qputenv("XDG_CONFIG_HOME", "/nonexistent"); // no configuration file of the user's
        qputenv(variable.constData(), url.toUtf8());
        const QString found = AppConfig::load().startUpError();
        qunsetenv(variable.constData());
        QCOMPARE(found.isEmpty(), error.isEmpty());
        QVERIFY2(found.contains(error), qPrintable(found));
        QVERIFY2(!found.contains("hunter2"), qPrintable(found));
    }

    void bundledDotEnvIsTheLastResort()
    {
        qputenv("XDG_CONFIG_HOME", QTemporaryDir().path().toUtf8());
        QString error;
        const auto env = DotEnv::load(&error);
        QVERIFY2(env, qPrintable(error));
        QCOMPARE(env->path(), QStringLiteral(":/vellora/assets/.env"));
        QVERIFY(!env->value("AUTH0_CUSTOM_SCHEME").isEmpty());
    }

    void savedTheme_data()
    {
        QTest::addColumn<QString>("stored"); // null: absent
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("expected");
        QTest::newRow("light") << "light" << int(ThemeMode::System) << int(ThemeMode::Light);
        QTest::newRow("dark") << "dark" << int(ThemeMode::System) << int(ThemeMode::Dark);
        QTest::newRow("system") << "system" << int(ThemeMode::Dark) << int(ThemeMode::System);
        QTest::newRow("unknown text") << "blue" << int(ThemeMode::Dark) << int(ThemeMode::System);
        QTest::newRow("absent leaves it")
            << QString() << int(ThemeMode::Light) << int(ThemeMode::Light);
    }
    void savedTheme()
    {
        QFETCH(QString, stored);
        QFETCH(int, initial);
        QFETCH(int, expected);
        auto store = std::make_shared<MemorySettingsStore>();
        if (!stored.isNull())
            await(store->write("theme_mode", stored));
        ThemeMode::instance()->setMode(ThemeMode::Mode(initial));
        MyApp app(contextWith(store));
        QTRY_COMPARE(int(ThemeMode::instance()->mode()), expected);
    }

    void darkModeFollowsTheMode()
    {
        ThemeMode &theme = *ThemeMode::instance();
        theme.setMode(ThemeMode::Light);
        QTRY_COMPARE(theme.darkness(), 0.0);
        theme.setMode(ThemeMode::Dark);
        QVERIFY(theme.isDark());
        QVERIFY(theme.darkness() < 1.0); // the colours move towards dark rather than jump
        QTRY_COMPARE(theme.darkness(), 1.0);
        theme.setMode(ThemeMode::Light);
        QVERIFY(!theme.isDark());
        QTRY_COMPARE(theme.darkness(), 0.0);
    }

    void toastColours_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("text");
        QTest::newRow("normal light") << false << false << "#ffffff"
                                      << "#e5e7eb"
                                      << "#111827";
        QTest::newRow("normal dark") << false << true << "#111827"
                                     << "#374151"
                                     << "#ffffff";
        QTest::newRow("error light") << true << false << "#ffe5e5"
                                     << "#ffb3b3"
                                     << "#7f1d1d";
        QTest::newRow("error dark") << true << true << "#3b0d0d"
                                    << "#7f1d1d"
                                    << "#ffb4b4";
    }
    void toastColours()
    {
        QFETCH(bool, error);
        QFETCH(bool, dark);
        QFETCH(QString, background);
        QFETCH(QString, border);
        QFETCH(QString, text);
        ThemeMode::instance()->setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        QTRY_COMPARE(ThemeMode::instance()->darkness(), dark ? 1.0 : 0.0);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vellora\nQtObject {\n"
                          "  property bool error\n"
                          "  readonly property color background: Theme.toastBackground(error)\n"
                          "  readonly property color border: Theme.toastBorder(error)\n"
                          "  readonly property color text: Theme.toastText(error)\n"
                          "  readonly property color icon: Theme.toastIcon(error)\n"
                          "}",
                          QUrl());
        std::unique_ptr<QObject> toast(component.createWithInitialProperties({{"error", error}}));
        QVERIFY2(toast, qPrintable(component.errorString()));
        QCOMPARE(toast->property("background").value<QColor>().name(), background);
        QCOMPARE(toast->property("border").value<QColor>().name(), border);
        QCOMPARE(toast->property("text").value<QColor>().name(), text);
        // Normal toasts use the theme's primary colour for the icon; errors their text colour.
        QCOMPARE(toast->property("icon").value<QColor>() == toast->property("text").value<QColor>(),
                 error);
    }

    void secondToastReplacesTheFirstAndStaysItsFullTime()
    {
        Notifier toast(nullptr);
        toast.toast("first");
        QTest::qWait(900);
        toast.toast("second", true);
        QCOMPARE(toast.toastMessage(), QStringLiteral("second"));
        QVERIFY(toast.isToastShown());
        // The first toast's timer would have removed it 1.1 s from now.
        QTest::qWait(1500);
        QVERIFY(toast.isToastShown());
        QTRY_VERIFY_WITH_TIMEOUT(!toast.isToastShown(), 2000);
    }

    void snackNeedsTheRootMessageArea()
    {
        Notifier snack(nullptr);
        snack.setRootAttached(false);
        snack.snack("nobody sees this");
        QVERIFY(!snack.isSnackShown());

        snack.setRootAttached(true);
        snack.snack("one");
        snack.snack("two");
        QCOMPARE(snack.snackMessage(), QStringLiteral("two"));
        QVERIFY(snack.isSnackShown());
        QTRY_VERIFY_WITH_TIMEOUT(!snack.isSnackShown(), 4000);
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
