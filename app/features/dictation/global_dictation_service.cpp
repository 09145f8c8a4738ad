#include "global_dictation_service.h"

#include "logging.h"
#include "next_signal.h"
#include "soniox_realtime_service.h"
#include "text_injector.h"

#include <QPointer>
#include <QUuid>

#include <qcorotimer.h>

GlobalDictationService::GlobalDictationService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

GlobalDictationService::~GlobalDictationService() = default;

QString GlobalDictationService::shortcutText()
{
    return QKeySequence(kShortcut).toString(QKeySequence::NativeText);
}

void GlobalDictationService::setDictating(bool dictating)
{
    m_isDictating = dictating;
    emit dictatingChanged();
}

void GlobalDictationService::finishStart()
{
    m_starting = false;
    emit startFinished();
}

void GlobalDictationService::setHotKeyProblem(const QString &problem)
{
    m_hotKeyProblem = problem;
    emit hotKeyProblemChanged();
}

QCoro::Task<> GlobalDictationService::initialize(QString authId)
{
    QPointer<GlobalDictationService> self(this);
    m_authId = authId;
    m_session = m_deps.newSession();
    // A microphone lost mid-dictation ends it as the hot key would.
    connect(m_session.get(), &SonioxRealtimeService::inputLost, this, [this] { stopDictation(); });
    if (!m_deps.hotKeys) { // expected outside X11: said in Settings, not a fault
        const QString problem =
            QStringLiteral("Dictation into other applications needs an X11 session for now");
        qCInfo(lcApp).noquote() << "ℹ️ " + problem;
        setHotKeyProblem(problem);
        co_return;
    }
    try {
        co_await _registerGlobalHotkey();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString problem = QString::fromUtf8(e.what());
        qCWarning(lcApp).noquote() << "❌ Global hotkey not registered: " + problem;
        setHotKeyProblem(problem);
        co_return;
    }
    if (!self)
        co_return;
    setHotKeyProblem(QString());
    qCInfo(lcApp).noquote() << "✅ GlobalDictationService initialized";
}

QCoro::Task<> GlobalDictationService::_registerGlobalHotkey()
{
    const HotKeyCombination combination{kShortcut,
                                        QUuid::createUuid().toString(QUuid::WithoutBraces)};
    m_shortcut = combination;
    disconnect(m_hotKeySubscription);
    m_hotKeySubscription = connect(m_deps.hotKeys, &HotKeyService::pressed, this,
                                   [this, id = combination.identifier](const QString &pressed) {
                                       if (pressed != id)
                                           return;
                                       qCInfo(lcApp).noquote() << "🎤 Global hotkey pressed!";
                                       _onHotkeyPressed();
                                   });
    try {
        co_await m_deps.hotKeys->registerHotKey(combination);
    } catch (...) {
        m_shortcut.reset();
        throw;
    }
    qCInfo(lcApp).noquote() << "✅ Global hotkey registered: " + shortcutText();
}

void GlobalDictationService::_onHotkeyPressed()
{
    if (m_starting)
        return; // the start under way finishes first
    if (m_isDictating)
        stopDictation();
    else
        startDictation();
}

QCoro::Task<> GlobalDictationService::checkInjection()
{
    QPointer<GlobalDictationService> self(this);
    TextInjector *injector = m_deps.injector;
    if (co_await injector->hasPermissions())
        co_return;
    qCWarning(lcApp).noquote() << "⚠️ No accessibility permissions, requesting...";
    co_await injector->requestPermissions();
    co_await QCoro::sleepFor(std::chrono::seconds(1));
    if (!self || co_await injector->hasPermissions())
        co_return;
    qCWarning(lcApp).noquote() << "⚠️ Still no permissions - text injection disabled";
    m_injectionEnabled = false;
}

QCoro::Task<> GlobalDictationService::startDictation()
{
    if (m_isDictating || m_starting)
        co_return;
    if (!m_authId || !m_session) {
        qCWarning(lcApp).noquote() << "❌ Cannot start dictation: no authId";
        co_return;
    }
    QPointer<GlobalDictationService> self(this);
    TextInjector *injector = m_deps.injector;
    m_starting = true;
    if (m_injectionEnabled) {
        co_await checkInjection();
        if (!self)
            co_return;
    }
    m_lastInjectedText.clear();
    setDictating(true);
    qCInfo(lcApp).noquote() << "🔴 Showing border overlay...";
    co_await injector->showBorderOverlay();
    if (!self)
        co_return;
    if (onDictationStarted)
        onDictationStarted();
    qCInfo(lcApp).noquote() << "🎙️ Dictation started";

    SonioxRealtimeService *session = m_session.get();
    const QString authId = *m_authId;
    std::optional<QString> failure;
    try {
        m_transcriptSubscription = connect(session, &SonioxRealtimeService::transcriptStream, this,
                                           [this](const QString &text) {
                                               if (m_injectionEnabled)
                                                   _injectNewText(text);
                                           });
        const QStringList noHints;
        co_await session->start(authId, false, false, noHints, true);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (failure) {
        qCWarning(lcApp).noquote() << "❌ Failed to start dictation: " + *failure;
        // What the start opened is closed again, so the next press starts afresh.
        disconnect(m_transcriptSubscription);
        setDictating(false);
        co_await session->stop(0);
        if (!self)
            co_return;
        session->clearSession();
        co_await injector->hideBorderOverlay();
        if (!self)
            co_return;
        finishStart();
        if (onDictationStopped)
            onDictationStopped();
        co_return;
    }
    finishStart();
}

void GlobalDictationService::_injectNewText(const QString &text)
{
    TextInjector *injector = m_deps.injector;
    if (text.size() > m_lastInjectedText.size() && text.startsWith(m_lastInjectedText)) {
        const QString rest = text.mid(m_lastInjectedText.size());
        if (rest.isEmpty())
            return;
        injector->injectText(rest);
        m_lastInjectedText = text;
    } else if (text != m_lastInjectedText) {
        injector->injectIncremental(m_lastInjectedText, text);
        m_lastInjectedText = text;
    }
}

QCoro::Task<> GlobalDictationService::stopDictation()
{
    if (!m_isDictating)
        co_return;
    QPointer<GlobalDictationService> self(this);
    setDictating(false);
    qCInfo(lcApp).noquote() << "🛑 Dictation stopped";
    disconnect(m_transcriptSubscription); // text published from here on is not typed
    SonioxRealtimeService *session = m_session.get();
    TextInjector *injector = m_deps.injector;
    co_await session->stop(0);
    if (!self)
        co_return;
    session->clearSession();
    m_lastInjectedText.clear();
    if (onDictationStopped)
        onDictationStopped();
    co_await injector->hideBorderOverlay();
}

QCoro::Task<> GlobalDictationService::dispose()
{
    QPointer<GlobalDictationService> self(this);
    if (m_starting) // the session is in use until the start is over
        co_await nextSignal(this, &GlobalDictationService::startFinished);
    if (!self)
        co_return;
    co_await stopDictation();
    if (!self)
        co_return;
    disconnect(m_hotKeySubscription);
    if (m_shortcut && m_deps.hotKeys) {
        const QString identifier = m_shortcut->identifier;
        m_shortcut.reset();
        co_await m_deps.hotKeys->unregisterHotKey(identifier);
        qCInfo(lcApp).noquote() << "🗑️ Global hotkey unregistered";
    }
    if (self)
        m_session.reset();
}
