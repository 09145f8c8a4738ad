/*
 * Holds the services every controller shares: the backend client built from the configured backend
 * URL, the settings store, the window manager, the URL opener and the web sign-in built on that
 * opener. A QML object finds this context through the engine that created it, and recording
 * sessions get their audio input from an injected factory or from the default one.
 */
#include "app_context.h"

#include "engine.h"
#include "platform/audio_input.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "platform/web_auth.h"
#include "platform/window_manager.h"
#include "services/backend_client.h"

#include <QQmlEngine>

AppContext::AppContext(DotEnv env, AppConfig config, std::shared_ptr<SettingsStore> settings,
                       std::shared_ptr<WindowManager> windowManager, std::shared_ptr<UrlOpener> urlOpener)
    : m_env(std::move(env)), m_config(std::move(config)), m_settings(std::move(settings)),
      m_windowManager(std::move(windowManager)), m_backend(std::make_unique<BackendClient>(m_config.backendUrl))
{
    // With no opener given, a DesktopUrlOpener is made; this must come before the next step,
    // because WebAuth is handed m_urlOpener.
    m_urlOpener = urlOpener ? std::move(urlOpener) : std::make_shared<DesktopUrlOpener>();
    m_webAuth = std::make_unique<WebAuth>(m_env.value(QStringLiteral("AUTH0_DOMAIN")),
                                          m_env.value(QStringLiteral("AUTH0_CLIENT_ID")), m_urlOpener);
}

// Defined here rather than in the header so that the unique_ptr members see BackendClient and
// WebAuth as complete types when they are destroyed.
AppContext::~AppContext() = default;

std::shared_ptr<AppContext> AppContext::of(const QObject *qmlObject)
{
    const auto *engine = embedding::Engine::fromQmlEngine(qmlEngine(qmlObject));
    if (!engine)
        return nullptr;
    return const_cast<embedding::Engine *>(engine)->platformServices().get<AppContext>();
}

std::unique_ptr<AudioRecorder> AppContext::createRecorder() const
{
    // A factory set through setRecorderFactory wins; otherwise defaultAudioRecorderFactory()
    // returns a factory, which is called at once.
    return m_recorderFactory ? m_recorderFactory() : defaultAudioRecorderFactory()();
}
