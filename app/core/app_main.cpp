/*
 * Starts the windowed App. It loads the configuration, gathers the host's platform services into
 * an AppContext, registers that context with the engine and restores preferences and the session.
 * It then guards the window's close and lets a second instance relay the browser's sign-in return.
 * Showing the window and creating the QML root run as a coroutine that is started but not awaited,
 * so startApp returns 0 while the window is still being readied. A start-up failure returns 2 for
 * configuration and 3 for missing host services, and a root that fails to load later exits with 1.
 */
#include "app_main.h"

#include "app_context.h"
#include "audio_duration.h"
#include "audio_input.h"
#include "clipboard.h"
#include "engine.h"
#include "file_chooser.h"
#include "hot_key_service.h"
#include "instance_relay.h"
#include "logging.h"
#include "next_signal.h"
#include "preferences.h"
#include "recording_manager.h"
#include "session.h"
#include "settings_store.h"
#include "theme_mode.h"
#include "url_opener.h"
#include "url_scheme.h"
#include "web_auth.h"
#include "window_manager.h"

#include <QPointer>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

// beginCreate holds back the component's completion until completeCreate. The root therefore has
// its parent and the window's current size before its own completion handlers run. The resize
// connections use the root as context, so they end when the root is destroyed.
QQuickItem *createRoot(embedding::Engine &engine, QQuickWindow *window)
{
    QQmlComponent component(&engine.qml(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vellora/features/shell/MyApp.qml")));
    QObject *object = component.beginCreate(engine.qml().rootContext());
    auto *root = qobject_cast<QQuickItem *>(object);
    if (!root) {
        qCCritical(lcApp).noquote() << "❌ The root did not load:" << component.errorString();
        // The created object may exist without being a QQuickItem; it is deleted so that nothing
        // half-made stays behind.
        delete object;
        return nullptr;
    }
    root->setParentItem(window->contentItem());
    root->setSize(window->contentItem()->size());
    QObject::connect(window->contentItem(), &QQuickItem::widthChanged, root,
                     [root, window] { root->setWidth(window->contentItem()->width()); });
    QObject::connect(window->contentItem(), &QQuickItem::heightChanged, root,
                     [root, window] { root->setHeight(window->contentItem()->height()); });
    component.completeCreate();
    return root;
}

// Closing the window while a recording runs or is being saved, or while a sign-out is under way,
// first finishes that work, then closes: a running recording is stopped and saved (a stopped,
// unsaved one too, without asking), its reports to the backend get up to 30 s, and a sign-out
// clears the stored sign-in.
class CloseGuard : public QObject
{
public:
    // Parented to the window, so the guard is deleted with it. It watches the window's events
    // through an event filter.
    CloseGuard(QWindow *window, std::shared_ptr<AppContext> context)
        : QObject(window), m_window(window), m_context(std::move(context))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // m_closing lets through the one close that finishThenClose issues itself.
        if (event->type() != QEvent::Close || m_closing)
            return false;
        // Once finishing has begun, every further close request is swallowed too, even if the work
        // has ended meanwhile; only finishThenClose closes the window then.
        if (!m_finishing && !m_context->recordings().hasWorkInFlight() &&
            m_context->session().state() != Session::SigningOut)
            return false;
        event->ignore(); // closed again by finishThenClose once the work is done
        if (!m_finishing) {
            m_finishing = true;
            finishThenClose();
        }
        return true;
    }

private:
    // The guard may be destroyed with the window during any await. `self` detects that, and the
    // local copy of the context keeps the context alive until the coroutine ends. The loop waits
    // signal by signal until the session leaves SigningOut, re-checking the state after each
    // change.
    QCoro::Task<> finishThenClose()
    {
        QPointer<CloseGuard> self(this); // goes with the window
        const auto context = m_context;
        co_await context->recordings().finishInFlightWork();
        while (self && context->session().state() == Session::SigningOut)
            co_await nextSignal(&context->session(),
                                &Session::stateChanged); // its stored sign-in is cleared
        if (!self)
            co_return;
        // Set before close() so that the filter passes this close event instead of starting over.
        m_closing = true;
        m_window->close();
    }

    QWindow *m_window;
    std::shared_ptr<AppContext> m_context;
    bool m_finishing = false;
    bool m_closing = false;
};

// Without a window there is nothing to guard; the guard frees itself through its parent window.
void finishWorkBeforeClosing(QQuickWindow *window, std::shared_ptr<AppContext> context)
{
    if (window)
        new CloseGuard(window, std::move(context));
}

// Saves the window once the first frames have settled, then quits.
void scheduleScreenshot(QQuickWindow *window, const QString &path)
{
    // The window is the timer's context, so the shot is skipped if the window is gone before 1500
    // ms. The exit status is 0 when the PNG was written and 1 otherwise, with a line on stdout or
    // stderr.
    QTimer::singleShot(1500, window, [window, path] {
        const bool saved = window->grabWindow().save(path);
        std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "Saved" : "Could not save",
                     qPrintable(path));
        QCoreApplication::exit(saved ? 0 : 1);
    });
}

// AppOptions is taken by value because the coroutine outlives startApp's call, and a reference
// would dangle after the first suspension. The root is created only after the window manager has
// shown and focused the window.
QCoro::Task<> showWindowAndRoot(embedding::Engine *engine, std::shared_ptr<WindowManager> windows,
                                AppOptions options)
{
    co_await windows->ensureInitialized();
    co_await windows->waitUntilReadyToShow([windows]() -> QCoro::Task<> {
        co_await windows->show();
        co_await windows->focus();
    });
    QQuickItem *root = createRoot(*engine, windows->window());
    if (!root) {
        QCoreApplication::exit(1);
        co_return;
    }
    if (!options.screenshotPath.isEmpty())
        scheduleScreenshot(windows->window(), options.screenshotPath);
}

} // namespace

int startApp(embedding::Engine &engine, const AppOptions &options)
{
    QString error;
    AppConfig config;
    std::optional<DotEnv> env = loadStartUpConfiguration(&config, &error);
    // Configuration errors stop the start before any platform service is touched; the exit status
    // is 2.
    if (!env) {
        std::fprintf(stderr, "vellora: %s\n", qPrintable(error));
        return 2;
    }

    preferDependableMediaBackend();
    auto &services = engine.platformServices();
    auto settings = services.get<SettingsStore>();
    auto windows = services.get<WindowManager>();
    if (!settings || !windows) {
        std::fprintf(stderr, "vellora: the host registered no settings store or window manager\n");
        return 3;
    }
    PlatformParts parts;
    parts.windowManager = windows;
    parts.urlOpener = services.get<UrlOpener>();
    parts.clipboard = services.get<Clipboard>();
    parts.fileChooser = services.get<FileChooser>();
    // The recorder factory is optional; without it, the context falls back to the default
    // recorder.
    if (auto recorders = services.get<AudioRecorderFactory>())
        parts.recorderFactory = *recorders;
    parts.hotKeys = services.get<HotKeyService>();
    // Passing the engine's messenger keeps the context from making a private one.
    parts.messenger = &engine.messenger();
    auto context = std::make_shared<AppContext>(std::move(*env), std::move(config), settings,
                                                std::move(parts));
    // Registered before the QML root exists, so controllers find the context through
    // AppContext::of when their components complete.
    services.add(context);
    // Preferences load before the session is restored; the session was constructed on top of them.
    context->preferences().load();
    context->session().restore();
    finishWorkBeforeClosing(windows->window(), context);

    // The browser returns from sign-in through the custom scheme, to a second instance that relays
    // it.
    if (auto relay = services.get<InstanceRelay>()) {
        QObject::connect(relay.get(), &InstanceRelay::urlReceived, &context->webAuth(),
                         &WebAuth::handleCallback);
        // Screenshot runs leave the system's URL-scheme registration untouched.
        if (options.screenshotPath.isEmpty())
            registerUrlScheme(context->env().value(QStringLiteral("AUTH0_CUSTOM_SCHEME")),
                              QCoreApplication::applicationFilePath());
    }

    if (!options.theme.isEmpty())
        ThemeMode::instance()->setMode(ThemeMode::fromText(options.theme));

    useAppTypeface();
    engine.qml().addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Not awaited: startApp has already reported success when the window appears. A failed root
    // ends the event loop with status 1 from inside the coroutine.
    showWindowAndRoot(&engine, windows, options);
    return 0;
}
