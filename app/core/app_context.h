#pragma once

#include "app_config.h"
#include "dot_env.h"
#include "vellora_app_export.h"

#include <QJSEngine>

#include <functional>
#include <memory>

class AudioRecorder;
class BackendApi;
class BackendClient;
class Clipboard;
class FileChooser;
class GlobalDictationService;
class HotKeyService;
class LocalTranscriptionStore;
class Notifier;
class Preferences;
class QObject;
class QQmlEngine;
class RecordingManager;
class Session;
class SettingsStore;
class TextInjector;
class UrlOpener;
class WebAuth;
class WindowManager;
namespace embedding {
class BinaryMessenger;
}

// The platform services the host hands the App; what is left out gets the App's own default.
struct VELLORA_APP_EXPORT PlatformParts
{
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<UrlOpener> urlOpener;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<FileChooser> fileChooser;
    std::function<std::unique_ptr<AudioRecorder>()> recorderFactory;
    // System-wide key combinations; none where the desktop offers them no way.
    std::shared_ptr<HotKeyService> hotKeys;
    // The channels to the host (the text-injection channel); a private one without a host.
    embedding::BinaryMessenger *messenger = nullptr;
};

// The App's long-lived parts, created once at start-up (tests build their own) and shared by
// every page: configuration, platform services, the backend, the user's preferences, the
// signed-in session, notifications and the live recording. Pages observe them and own none.
//
// Layers, from the bottom: platform services and configuration; the backend client and API;
// preferences, session and local store; the recording manager. Each is built from the ones
// below it and destroyed before them.
class VELLORA_APP_EXPORT AppContext
{
public:
    AppContext(DotEnv env, AppConfig config, std::shared_ptr<SettingsStore> settings,
               PlatformParts parts = {});
    ~AppContext();

    const DotEnv &env() const { return m_env; }
    const AppConfig &config() const { return m_config; }
    SettingsStore &settings() const { return *m_settings; }
    UrlOpener &urlOpener() const { return *m_parts.urlOpener; }
    Clipboard &clipboard() const { return *m_parts.clipboard; }
    // Absent without a window (the headless command and tests that choose no files).
    FileChooser *fileChooser() const { return m_parts.fileChooser.get(); }

    BackendClient &backend() const { return *m_backend; }
    BackendApi &api() const { return *m_api; }
    // The web sign-in configured from ".env".
    WebAuth &webAuth() const { return *m_webAuth; }
    Preferences &preferences() const { return *m_preferences; }
    Notifier &notifier() const { return *m_notifier; }
    Session &session() const { return *m_session; }
    LocalTranscriptionStore &localStore() const { return *m_localStore; }
    RecordingManager &recordings() const { return *m_recordings; }
    // Dictation into other applications, with its own session.
    GlobalDictationService &dictation() const { return *m_dictation; }

    // Makes the audio input of a recording session (the microphone unless configured otherwise).
    std::unique_ptr<AudioRecorder> createRecorder() const;
    void setRecorderFactory(std::function<std::unique_ptr<AudioRecorder>()> factory)
    {
        m_parts.recorderFactory = std::move(factory);
    }

    // The context of the engine that created `qmlObject`, or nullptr outside one.
    static std::shared_ptr<AppContext> of(const QObject *qmlObject);
    static AppContext *ofEngine(QQmlEngine *engine);
    // For a QML singleton's create(): this engine's part, left in C++ ownership (the context
    // destroys it, never the QML engine); nullptr without a context.
    template <typename Part>
    static Part *singleton(QQmlEngine *engine, Part &(AppContext::*part)() const)
    {
        AppContext *context = ofEngine(engine);
        if (!context)
            return nullptr;
        Part *object = &(context->*part)();
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    }

private:
    DotEnv m_env;
    AppConfig m_config;
    std::shared_ptr<SettingsStore> m_settings;
    PlatformParts m_parts;
    std::unique_ptr<BackendClient> m_backend;
    std::unique_ptr<BackendApi> m_api;
    std::unique_ptr<WebAuth> m_webAuth;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<LocalTranscriptionStore> m_localStore;
    std::unique_ptr<RecordingManager> m_recordings;
    std::unique_ptr<embedding::BinaryMessenger> m_ownMessenger;
    std::unique_ptr<TextInjector> m_textInjector;
    std::unique_ptr<GlobalDictationService> m_dictation;
};
