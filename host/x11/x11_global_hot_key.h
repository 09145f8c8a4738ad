#pragma once

#include "hot_key_service.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

// Global shortcuts on X11: a passive key grab on the root window, made on Qt's own X connection so
// the key events arrive through Qt's event loop (seen here by a native event filter).
//
// X reports the modifier state exactly, so a grab for Ctrl+Shift+Space does not fire while
// NumLock or CapsLock is on; every combination of those lock modifiers is grabbed as well.
//
// Qt does not turn on XKB detectable auto-repeat for its connection, so a held key arrives as
// press, release, press, release... where each repeat's release and press carry the same server
// time. A press counts only when the key was not held and does not follow a release of the same
// millisecond. (Were detectable auto-repeat on, a repeat would be a press while held.)
class X11GlobalHotKey : public HotKeyService, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11GlobalHotKey(QObject *parent = nullptr);
    ~X11GlobalHotKey() override;

    // Registering an identifier again replaces its combination (the old one is gone even when
    // the new one is refused).
    QCoro::Task<> registerHotKey(HotKeyCombination combination) override;
    QCoro::Task<> unregisterHotKey(QString identifier) override;

private:
    struct Registration
    {
        QString identifier;
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
        QList<uint16_t> grabbedMasks; // modifiers plus each combination of lock modifiers
        bool held = false;
        uint32_t releasedAt = 0; // server time of the last release; 0 (CurrentTime) before any
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void ungrab(const Registration &registration);
    void ungrabAll();

    xcb_connection_t *m_connection = nullptr; // Qt's; null without an X11 display
    uint32_t m_root = 0;
    QList<Registration> m_registrations;
};
