#include "app_main.h"
#include "engine.h"
#include "logging.h"
#include "main_window.h"
#include "platform_registrant.h"

#include <QGuiApplication>
#include <QQuickStyle>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Vellora"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("vellora.com"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vellora.desktop"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    DebugLog::install(DebugLog::defaultLogFile());

    const AppOptions options = AppOptions::parse(application.arguments());

    embedding::Engine engine;
    MainWindow window;
    registerPlatformServices(engine, window);

    if (const int failure = startApp(engine, options); failure != 0)
        return failure;
    return application.exec();
}
