/*
 * Fills the engine's platform-service registry in two tiers. registerHeadlessServices adds only
 * the settings store. registerPlatformServices calls it first, then adds the window, audio, URL,
 * clipboard and file-chooser services tied to the main window and the QML engine. It adds the
 * global hot-key service only when Qt runs on xcb.
 */
#include "platform_registrant.h"

#include "audio_input.h"
#include "clipboard.h"
#include "engine.h"
#include "file_chooser.h"
#include "keychain_settings_store.h"
#include "logging.h"
#include "url_opener.h"
#include "window_manager.h"
#include "x11_global_hot_key.h"

#include <QGuiApplication>

#include <QQuickWindow>
#include <QStandardPaths>

void registerHeadlessServices(embedding::Engine &engine)
{
    // The settings file lands in a "vellora" folder under the generic config location, for example
    // ~/.config/vellora/settings.json on a usual Linux desktop.
    const QString configDir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/vellora";
    engine.platformServices().add<SettingsStore>(std::make_shared<KeychainSettingsStore>(
        QStringLiteral("com.vellora.desktop"), configDir + "/settings.json"));
}

void registerPlatformServices(embedding::Engine &engine, QQuickWindow &mainWindow)
{
    registerHeadlessServices(engine);
    auto &services = engine.platformServices();
    services.add<WindowManager>(std::make_shared<QtWindowManager>(&mainWindow));
    // No template argument here, so the factory is registered under its own type
    // AudioRecorderFactory.
    services.add(std::make_shared<AudioRecorderFactory>(defaultAudioRecorderFactory()));
    services.add<UrlOpener>(std::make_shared<DesktopUrlOpener>());
    services.add<Clipboard>(std::make_shared<SystemClipboard>());
    services.add<FileChooser>(std::make_shared<QuickFileChooser>(&engine.qml(), &mainWindow));
    // System-wide key combinations exist for us on X11 only; elsewhere dictation says so.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        services.add<HotKeyService>(std::make_shared<X11GlobalHotKey>());
    else
        qCWarning(lcApp).noquote()
            << "⚠️ Dictation into other applications needs an X11 session; this one is"
            << QGuiApplication::platformName();
}
