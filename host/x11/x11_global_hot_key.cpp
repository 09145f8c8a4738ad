#include "x11_global_hot_key.h"

#include "app_error.h"
#include "logging.h"
#include "xcb_support.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kModifierBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL |
                                   XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 |
                                   XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

xcb_connection_t *qtConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The keysym a key of the combination produces without Shift; 0 for keys without one.
xcb_keysym_t keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    // Latin-1 keysyms are their code points; letters are grabbed by their lower-case keysym,
    // which is what the keyboard map lists first.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return QChar(char16_t(key)).toLower().unicode();
    static constexpr std::pair<Qt::Key, xcb_keysym_t> kOthers[] = {
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Pause, XK_Pause},
        {Qt::Key_Print, XK_Print},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Down, XK_Down},
        {Qt::Key_PageUp, XK_Page_Up},
        {Qt::Key_PageDown, XK_Page_Down},
    };
    for (const auto &[qtKey, keysym] : kOthers) {
        if (qtKey == key)
            return keysym;
    }
    return 0;
}

uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The server's keycode-to-keysym table and modifier map, read once per registration.
class KeyboardMap
{
public:
    explicit KeyboardMap(xcb_connection_t *connection)
    {
        const xcb_setup_t *setup = xcb_get_setup(connection);
        m_minKeycode = setup->min_keycode;
        const auto mappingCookie = xcb_get_keyboard_mapping(
            connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1);
        const auto modifiersCookie = xcb_get_modifier_mapping(connection);
        m_mapping.reset(xcb_get_keyboard_mapping_reply(connection, mappingCookie, nullptr));
        m_modifiers.reset(xcb_get_modifier_mapping_reply(connection, modifiersCookie, nullptr));
    }

    // The key that produces `keysym`, preferring one where it needs no shift level; 0 if none.
    uint8_t keycodeOf(xcb_keysym_t keysym) const
    {
        if (!m_mapping)
            return 0;
        const int perKeycode = m_mapping->keysyms_per_keycode;
        const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(m_mapping.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(m_mapping.get());
        for (int column = 0; column < perKeycode; ++column) {
            for (int index = column; index < count; index += perKeycode) {
                if (keysyms[index] == keysym)
                    return uint8_t(m_minKeycode + index / perKeycode);
            }
        }
        return 0;
    }

    // The modifier bit a key producing `keysym` sets (NumLock is Mod2 on most maps, but the map
    // decides); 0 when no modifier carries it.
    uint16_t modifierOf(xcb_keysym_t keysym) const
    {
        const uint8_t keycode = keycodeOf(keysym);
        if (!keycode || !m_modifiers)
            return 0;
        const int perModifier = m_modifiers->keycodes_per_modifier;
        const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(m_modifiers.get());
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                if (keycodes[modifier * perModifier + i] == keycode)
                    return uint16_t(1 << modifier);
            }
        }
        return 0;
    }

private:
    int m_minKeycode = 0;
    XcbReply<xcb_get_keyboard_mapping_reply_t> m_mapping;
    XcbReply<xcb_get_modifier_mapping_reply_t> m_modifiers;
};

// `modifiers` together with every subset of the bits in `locks`.
QList<uint16_t> withEveryLockState(uint16_t modifiers, uint16_t locks)
{
    QList<uint16_t> masks{modifiers};
    for (int bit = 0; bit < 8; ++bit) {
        if (!(locks & (1 << bit)))
            continue;
        const qsizetype existing = masks.size();
        for (qsizetype i = 0; i < existing; ++i)
            masks << uint16_t(masks[i] | (1 << bit));
    }
    return masks;
}

} // namespace

X11GlobalHotKey::X11GlobalHotKey(QObject *parent) : HotKeyService(parent)
{
    m_connection = qtConnection();
    if (!m_connection)
        return;
    m_root = defaultRoot(m_connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalHotKey::~X11GlobalHotKey()
{
    // The connection goes with the application; grabs end with the connection anyway.
    if (m_connection && qtConnection() == m_connection)
        ungrabAll();
}

QCoro::Task<> X11GlobalHotKey::registerHotKey(HotKeyCombination combination)
{
    const QString name = QKeySequence(combination.keys).toString(QKeySequence::PortableText);
    if (!m_connection) {
        throw AppError(QStringLiteral("Global shortcuts need an X11 session: %1 cannot be "
                                      "registered in this one")
                           .arg(name));
    }

    // Registering again replaces: let go of the old grab first, since X would merge a grab of
    // the same keys into it and the later ungrab would take both.
    for (qsizetype i = 0; i < m_registrations.size(); ++i) {
        if (m_registrations[i].identifier == combination.identifier) {
            ungrab(m_registrations[i]);
            m_registrations.removeAt(i);
            break;
        }
    }

    const KeyboardMap keyboard(m_connection);
    const xcb_keysym_t keysym = keysymFor(combination.keys.key());
    const uint8_t keycode = keysym ? keyboard.keycodeOf(keysym) : 0;
    if (!keycode) {
        throw AppError(QStringLiteral("%1 cannot be a global shortcut: no key of this keyboard "
                                      "produces it")
                           .arg(name));
    }

    Registration registration;
    registration.identifier = combination.identifier;
    registration.keycode = keycode;
    registration.modifiers = modifierMaskFor(combination.keys.keyboardModifiers());
    for (const Registration &other : std::as_const(m_registrations)) {
        if (other.keycode == keycode && other.modifiers == registration.modifiers) {
            throw AppError(
                QStringLiteral("%1 is already the shortcut for %2").arg(name, other.identifier));
        }
    }

    // Lock keys change the reported state but not what the user means by the combination.
    // Mod5 is not among them: it is AltGr on most layouts, a modifier in its own right.
    const uint16_t locks = (XCB_MOD_MASK_LOCK | keyboard.modifierOf(XK_Num_Lock) |
                            keyboard.modifierOf(XK_Scroll_Lock)) &
                           ~registration.modifiers;
    const QList<uint16_t> masks = withEveryLockState(registration.modifiers, locks);

    // Owner events off: the key is reported on the root window, where the filter looks, even
    // while one of our own windows has the focus.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t mask : masks) {
        cookies.push_back(xcb_grab_key_checked(m_connection, 0, m_root, mask, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool inUse = false;
    int otherError = 0;
    for (size_t i = 0; i < cookies.size(); ++i) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookies[i]));
        if (!error)
            registration.grabbedMasks << masks[qsizetype(i)];
        else if (error->error_code == XCB_ACCESS)
            inUse = true;
        else
            otherError = error->error_code;
    }
    if (inUse || otherError) {
        ungrab(registration);
        if (inUse)
            throw AppError(QStringLiteral("%1 is in use by another application").arg(name));
        throw AppError(
            QStringLiteral("%1 could not be registered (X error %2)").arg(name).arg(otherError));
    }

    qCInfo(lcApp) << "Global shortcut" << name << "registered for" << combination.identifier;
    m_registrations << registration;
    co_return;
}

QCoro::Task<> X11GlobalHotKey::unregisterHotKey(QString identifier)
{
    for (qsizetype i = 0; i < m_registrations.size(); ++i) {
        if (m_registrations[i].identifier == identifier) {
            ungrab(m_registrations[i]);
            m_registrations.removeAt(i);
            break;
        }
    }
    co_return;
}

void X11GlobalHotKey::ungrab(const Registration &registration)
{
    for (uint16_t mask : registration.grabbedMasks)
        xcb_ungrab_key(m_connection, registration.keycode, m_root, mask);
    // Wait until the server has them: once this returns, another program may take the keys.
    XcbReply<xcb_get_input_focus_reply_t> roundTrip(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11GlobalHotKey::ungrabAll()
{
    for (const Registration &registration : std::as_const(m_registrations))
        ungrab(registration);
    m_registrations.clear();
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->event != m_root)
        return false;

    for (Registration &registration : m_registrations) {
        if (registration.keycode != key->detail)
            continue;
        if (type == XCB_KEY_RELEASE) {
            // Any release ends the hold, whichever modifiers are still down.
            registration.held = false;
            registration.releasedAt = key->time;
            continue;
        }
        // Another registration can share the key with other modifiers; the state tells which
        // grab fired.
        const uint16_t state = key->state & kModifierBits;
        if (!registration.grabbedMasks.contains(state))
            continue;
        // The server makes a repeat's release by copying its press, time and all; a person
        // never lets go and presses again within the same millisecond.
        const bool repeat = registration.held || key->time == registration.releasedAt;
        registration.held = true;
        if (!repeat) {
            // Later, on the event loop: whatever the receivers do, they do outside Qt's event
            // dispatch.
            QMetaObject::invokeMethod(
                this, [this, identifier = registration.identifier] { emit pressed(identifier); },
                Qt::QueuedConnection);
        }
    }
    // Qt looks for a window of its own for the event and finds none; it may keep its time.
    return false;
}
