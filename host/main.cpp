#include "app_main.h"
#include "engine.h"
#include "logging.h"
#include "main_window.h"
#include "platform_registrant.h"
#include "text_injector_channel.h"
#include "transcribe_command.h"

#include "instance_relay.h"
#include "x11_text_injection.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QUrl>

#include <cstdio>

namespace {

void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vellora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vellora.com"));
    DebugLog::install(DebugLog::defaultLogFile());
}

// The headless transcription needs no display.
int runWithoutWindow(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    describeApplication();
    embedding::Engine engine;
    registerHeadlessServices(engine);
    return runTranscribeCommand(engine, application.arguments());
}

// Addresses among the arguments: the desktop starts us with the browser's return address.
QList<QUrl> addressArguments(int argc, char *argv[])
{
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!argument.startsWith(QLatin1Char('-')) && argument.contains(QStringLiteral("://")))
            urls << QUrl(argument, QUrl::StrictMode);
    }
    return urls;
}

// A launch started with an address hands it to the running instance; it never runs on its own.
int relayToRunningInstance(int argc, char *argv[], const QList<QUrl> &urls)
{
    QCoreApplication application(argc, argv);
    if (InstanceRelay::forward(InstanceRelay::defaultName(), urls))
        return 0;
    std::fprintf(stderr, "vellora: Vellora is not running; start it, then sign in again.\n");
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (isTranscribeCommand(QStringList(argv, argv + argc)))
        return runWithoutWindow(argc, argv);
    if (const QList<QUrl> urls = addressArguments(argc, argv); !urls.isEmpty())
        return relayToRunningInstance(argc, argv, urls);

    QGuiApplication application(argc, argv);
    describeApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vellora.desktop"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const AppOptions options = AppOptions::parse(application.arguments());

    // One app per user (a screenshot runs on its own): it receives the sign-in return addresses,
    // and a later launch brings its window to the front instead of opening another.
    std::shared_ptr<InstanceRelay> relay;
    if (options.screenshotPath.isEmpty()) {
        relay = std::make_shared<InstanceRelay>();
        if (!relay->listen()) {
            // The running instance may have started a moment ago and not listen yet.
            constexpr int kStartingInstanceMs = 5000;
            if (InstanceRelay::forward(InstanceRelay::defaultName(), {}, kStartingInstanceMs))
                return 0;
            std::fprintf(stderr, "vellora: cannot listen for other launches of Vellora.\n");
            return 1;
        }
    }

    embedding::Engine engine;
    MainWindow window;
    registerPlatformServices(engine, window);
    // The host's own channel: typing into other applications and the dictation border.
    X11TextInjection desktop;
    TextInjectorChannel textInjector(&engine.messenger(), desktop);

    if (relay) {
        QObject::connect(relay.get(), &InstanceRelay::activationRequested, &window, [&window] {
            qCInfo(lcApp).noquote() << "🪟 Another launch: bringing the window to the front";
            window.bringToFront();
        });
        engine.platformServices().add(relay);
    }

    if (const int failure = startApp(engine, options); failure != 0)
        return failure;
    return application.exec();
}
