#pragma once

#include "hot_key_service.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class SonioxRealtimeService;
class TextInjector;

// Dictation into any application: Ctrl+Shift+Space, pressed while any application has the focus,
// starts a transcription session of its own (never saved), types every growth of its text into
// the focused application through the host, and frames the screen with a pulsing border; the
// combination again stops it. One per App; the dashboard initialises it for the signed-in user
// and disposes it when it goes (at sign-out), after which it can be initialised again.
//
// Presses while a start is under way are ignored. A start that fails closes what it had opened.
class VELLORA_APP_EXPORT GlobalDictationService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDictating READ isDictating NOTIFY dictatingChanged)
    Q_PROPERTY(QString hotKeyProblem READ hotKeyProblem NOTIFY hotKeyProblemChanged)
public:
    struct Dependencies
    {
        HotKeyService *hotKeys = nullptr; // none: no system-wide combination here
        TextInjector *injector = nullptr;
        std::function<std::unique_ptr<SonioxRealtimeService>()> newSession;
    };

    static constexpr QKeyCombination kShortcut{Qt::ControlModifier | Qt::ShiftModifier,
                                               Qt::Key_Space};

    explicit GlobalDictationService(Dependencies dependencies, QObject *parent = nullptr);
    ~GlobalDictationService() override;

    QCoro::Task<> initialize(QString authId);
    QCoro::Task<> startDictation();
    QCoro::Task<> stopDictation();
    QCoro::Task<> dispose();

    std::function<void()> onDictationStarted;
    std::function<void()> onDictationStopped;

    bool isDictating() const { return m_isDictating; }
    const QString &lastInjectedText() const { return m_lastInjectedText; }
    // "Ctrl+Shift+Space", as the user presses it.
    static QString shortcutText();
    // Why the combination does not work (another program holds it, no X11 session); "" while it
    // is registered, or before the first initialize.
    const QString &hotKeyProblem() const { return m_hotKeyProblem; }

    // Types what a published transcript adds to the text typed so far.
    void _injectNewText(const QString &text);

signals:
    void dictatingChanged();
    void hotKeyProblemChanged();
    // A start has run to its end, started or not.
    void startFinished();

private:
    QCoro::Task<> _registerGlobalHotkey();
    void _onHotkeyPressed();
    QCoro::Task<> checkInjection();
    void setDictating(bool dictating);
    void finishStart();
    void setHotKeyProblem(const QString &problem);

    Dependencies m_deps;
    std::unique_ptr<SonioxRealtimeService> m_session;
    QMetaObject::Connection m_transcriptSubscription;
    QMetaObject::Connection m_hotKeySubscription;
    std::optional<QString> m_authId;
    std::optional<HotKeyCombination> m_shortcut;
    QString m_lastInjectedText;
    QString m_hotKeyProblem;
    bool m_isDictating = false;
    bool m_starting = false;
    bool m_injectionEnabled = true;
};
