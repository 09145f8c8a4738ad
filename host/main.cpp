#include "app_main.h"
#include "command_line.h"
#include "engine.h"
#include "logging.h"
#include "main_window.h"
#include "platform_registrant.h"
#include "sign_in_command.h"
#include "text_injector_channel.h"
#include "transcribe_command.h"

#include "instance_relay.h"
#include "x11_text_injection.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QUrl>

#include <cstdio>

namespace {

void describeApplication(bool verbose)
{
    QCoreApplication::setApplicationName(QStringLiteral("Vellora"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vellora.com"));
    DebugLog::install(DebugLog::defaultLogFile(),
                      verbose ? DebugLog::Detail::Debug : DebugLog::Detail::Info);
}

// The commands of a terminal need no display.
int runWithoutWindow(int argc, char *argv[], const CommandLine &line)
{
    QCoreApplication application(argc, argv);
    describeApplication(line.verbose);
    embedding::Engine engine;
    registerHeadlessServices(engine);
    switch (line.action) {
    case CommandLine::Action::Transcribe:
        return runTranscribeCommand(engine, line.transcribe);
    case CommandLine::Action::SignIn:
        return runSignInCommand(engine);
    default:
        return runSignOutCommand(engine);
    }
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

int runWindow(int argc, char *argv[], const CommandLine &line)
{
    QGuiApplication application(argc, argv);
    describeApplication(line.verbose);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vellora.desktop"));
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("com.vellora.desktop"),
                         QIcon(QStringLiteral(":/vellora/com.vellora.desktop.svg"))));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const AppOptions &options = line.window;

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

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine line = CommandLine::parse(QStringList(argv, argv + argc));
    switch (line.action) {
    case CommandLine::Action::Print:
        std::fputs(qPrintable(line.text), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "vellora: %s\nTry '%s --help'.\n", qPrintable(line.error), argv[0]);
        return CommandLine::kUsageError;
    case CommandLine::Action::ForwardAddresses:
        return relayToRunningInstance(argc, argv, line.addresses);
    case CommandLine::Action::Transcribe:
    case CommandLine::Action::SignIn:
    case CommandLine::Action::SignOut:
        return runWithoutWindow(argc, argv, line);
    case CommandLine::Action::RunWindow:
        break;
    }
    return runWindow(argc, argv, line);
}
