/*
 * Builds the App's long-lived parts once, each from the ones built before it, and gives back the
 * context later from a QML engine. Platform services the host left out are replaced by the App's
 * own: a desktop URL opener, the system clipboard, a private messenger, and the default recorder
 * factory. The global dictation service gets a factory instead of a finished speech session. Each
 * call of that factory builds a fresh session with its own recorder, so dictation never shares
 * audio input with the recording manager.
 */
#include "app_context.h"

#include "audio_input.h"
#include "backend_api.h"
#include "backend_client.h"
#include "clipboard.h"
#include "engine.h"
#include "file_chooser.h"
#include "global_dictation_service.h"
#include "hot_key_service.h"
#include "local_transcription_store.h"
#include "notifier.h"
#include "preferences.h"
#include "recording_manager.h"
#include "session.h"
#include "settings_store.h"
#include "soniox_realtime_service.h"
#include "text_injector.h"
#include "url_opener.h"
#include "web_auth.h"
#include "window_manager.h"

#include <QQmlEngine>

AppContext::AppContext(DotEnv env, AppConfig config, std::shared_ptr<SettingsStore> settings,
                       PlatformParts parts)
    : m_env(std::move(env)), m_config(std::move(config)), m_settings(std::move(settings)),
      m_parts(std::move(parts))
{
    // Filled before WebAuth is built, because WebAuth keeps this opener; a null one would reach it
    // otherwise.
    if (!m_parts.urlOpener)
        m_parts.urlOpener = std::make_shared<DesktopUrlOpener>();
    if (!m_parts.clipboard)
        m_parts.clipboard = std::make_shared<SystemClipboard>();
    m_backend = std::make_unique<BackendClient>(m_config.backendUrl);
    m_api = std::make_unique<BackendApi>(*m_backend);
    m_webAuth = std::make_unique<WebAuth>(m_env.value(QStringLiteral("AUTH0_DOMAIN")),
                                          m_env.value(QStringLiteral("AUTH0_CLIENT_ID")),
                                          m_parts.urlOpener);
    m_preferences = std::make_unique<Preferences>(*m_settings);
    m_notifier = std::make_unique<Notifier>(nullptr);
    m_session = std::make_unique<Session>(*m_preferences, *m_backend, *m_webAuth,
                                          m_env.value(QStringLiteral("AUTH0_CUSTOM_SCHEME")));
    m_localStore = std::make_unique<LocalTranscriptionStore>(m_config.documentsDir);
    // The recording manager receives the whole context rather than single parts.
    m_recordings = std::make_unique<RecordingManager>(*this);

    // Without a host channel, the context owns a private messenger. It is declared before
    // m_textInjector, so it is destroyed after the injector that points at it.
    if (!m_parts.messenger) {
        m_ownMessenger = std::make_unique<embedding::BinaryMessenger>();
        m_parts.messenger = m_ownMessenger.get();
    }
    m_textInjector = std::make_unique<TextInjector>(m_parts.messenger);
    GlobalDictationService::Dependencies dictation;
    dictation.hotKeys = m_parts.hotKeys.get();
    dictation.injector = m_textInjector.get();
    // The lambda captures `this` and reads the members only when the dictation service asks for a
    // session. m_dictation is declared last, so it is destroyed before the API, the preferences
    // and the recorder factory that the lambda reaches.
    dictation.newSession = [this] {
        SonioxRealtimeService::Dependencies deps;
        deps.api = m_api.get();
        deps.preferences = m_preferences.get();
        deps.recorder = createRecorder();
        deps.speechUrl = m_config.speechUrl;
        deps.documentsDir = m_config.documentsDir;
        return std::make_unique<SonioxRealtimeService>(std::move(deps));
    };
    m_dictation = std::make_unique<GlobalDictationService>(std::move(dictation));
}

AppContext::~AppContext() = default;

// The engine's platform services hold a share of the context. The result is nullptr when the QML
// engine is not an embedding engine or when no context was registered with it.
std::shared_ptr<AppContext> AppContext::of(const QObject *qmlObject)
{
    auto *engine = embedding::Engine::fromQmlEngine(qmlEngine(qmlObject));
    return engine ? engine->platformServices().get<AppContext>() : nullptr;
}

// This is the same lookup as of() but hands out a plain pointer, so the caller gets no share of
// ownership.
AppContext *AppContext::ofEngine(QQmlEngine *qml)
{
    auto *engine = embedding::Engine::fromQmlEngine(qml);
    return engine ? engine->platformServices().get<AppContext>().get() : nullptr;
}

std::unique_ptr<AudioRecorder> AppContext::createRecorder() const
{
    // It is called once per recording session. The host's factory wins; otherwise the default
    // factory is obtained and called at once.
    return m_parts.recorderFactory ? m_parts.recorderFactory() : defaultAudioRecorderFactory()();
}
