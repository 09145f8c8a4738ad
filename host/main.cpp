#include "app_main.h"
#include "engine.h"
#include "logging.h"
#include "main_window.h"
#include "platform_registrant.h"
#include "transcribe_command.h"

#include <QGuiApplication>
#include <QQuickStyle>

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

} // namespace

int main(int argc, char *argv[])
{
    if (isTranscribeCommand(QStringList(argv, argv + argc)))
        return runWithoutWindow(argc, argv);

    QGuiApplication application(argc, argv);
    describeApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vellora.desktop"));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const AppOptions options = AppOptions::parse(application.arguments());

    embedding::Engine engine;
    MainWindow window;
    registerPlatformServices(engine, window);

    if (const int failure = startApp(engine, options); failure != 0)
        return failure;
    return application.exec();
}
