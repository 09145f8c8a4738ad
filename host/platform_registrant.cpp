#include "platform_registrant.h"

#include "engine.h"
#include "platform/keychain_settings_store.h"
#include "platform/window_manager.h"

#include <QStandardPaths>

void registerPlatformServices(embedding::Engine &engine, QQuickWindow &mainWindow)
{
    auto &services = engine.platformServices();
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/vellora";
    services.add<SettingsStore>(std::make_shared<KeychainSettingsStore>(QStringLiteral("com.vellora.desktop"),
                                                                        configDir + "/settings.json"));
    services.add<WindowManager>(std::make_shared<QtWindowManager>(&mainWindow));
}
