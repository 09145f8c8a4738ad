#pragma once

#include "app_config.h"
#include "dot_env.h"
#include "vellora_app_export.h"

#include <QObject>

#include <functional>
#include <memory>

class AudioRecorder;
class BackendClient;
class SettingsStore;
class UrlOpener;
class WebAuth;
class WindowManager;

// What every controller of the App is given: configuration, the settings store, the backend
// client and the window. Created once at start-up; tests build their own.
class VELLORA_APP_EXPORT AppContext
{
public:
    AppContext(DotEnv env, AppConfig config, std::shared_ptr<SettingsStore> settings,
               std::shared_ptr<WindowManager> windowManager = {}, std::shared_ptr<UrlOpener> urlOpener = {});
    ~AppContext();

    const DotEnv &env() const { return m_env; }
    const AppConfig &config() const { return m_config; }
    SettingsStore &settings() const { return *m_settings; }
    BackendClient &backend() const { return *m_backend; }
    WindowManager *windowManager() const { return m_windowManager.get(); }
    UrlOpener &urlOpener() const { return *m_urlOpener; }
    // The web sign-in configured from ".env".
    WebAuth &webAuth() const { return *m_webAuth; }

    // Makes the audio input of a recording session (the microphone unless configured otherwise).
    std::unique_ptr<AudioRecorder> createRecorder() const;
    void setRecorderFactory(std::function<std::unique_ptr<AudioRecorder>()> factory) { m_recorderFactory = std::move(factory); }

    // A named screen shown with sample state instead of the live one (screenshots).
    const QString &previewScreen() const { return m_previewScreen; }
    void setPreviewScreen(const QString &screen) { m_previewScreen = screen; }

    // The context of the engine that created `qmlObject`, or nullptr outside one.
    static std::shared_ptr<AppContext> of(const QObject *qmlObject);

private:
    DotEnv m_env;
    AppConfig m_config;
    std::shared_ptr<SettingsStore> m_settings;
    std::shared_ptr<WindowManager> m_windowManager;
    std::unique_ptr<BackendClient> m_backend;
    std::shared_ptr<UrlOpener> m_urlOpener;
    std::unique_ptr<WebAuth> m_webAuth;
    QString m_previewScreen;
    std::function<std::unique_ptr<AudioRecorder>()> m_recorderFactory;
};
