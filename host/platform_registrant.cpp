#include "platform_registrant.h"

#include "engine.h"
#include "platform/audio_input.h"
#include "platform/keychain_settings_store.h"
#include "platform/url_opener.h"
#include "platform/window_manager.h"

#include <QStandardPaths>

void registerHeadlessServices(embedding::Engine &engine)
{
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/vellora";
    engine.platformServices().add<SettingsStore>(std::make_shared<KeychainSettingsStore>(
        QStringLiteral("com.vellora.desktop"), configDir + "/settings.json"));
}

void registerPlatformServices(embedding::Engine &engine, QQuickWindow &mainWindow)
{
    registerHeadlessServices(engine);
    auto &services = engine.platformServices();
    services.add<WindowManager>(std::make_shared<QtWindowManager>(&mainWindow));
    services.add(std::make_shared<AudioRecorderFactory>(defaultAudioRecorderFactory()));
    services.add<UrlOpener>(std::make_shared<DesktopUrlOpener>());
}
