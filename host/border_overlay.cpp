#include "border_overlay.h"

#include "logging.h"
#include "pulsing_border_window.h"
#include "xcb_support.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The window the user works in: the window manager's active window where it announces one,
// else the X input focus. 0 when the focus follows the pointer or is nowhere.
xcb_window_t focusedWindow(xcb_connection_t *connection, xcb_window_t root)
{
    const QByteArray activeName("_NET_ACTIVE_WINDOW");
    XcbReply<xcb_intern_atom_reply_t> active(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, uint16_t(activeName.size()), activeName.constData()),
        nullptr));
    if (active && active->atom != XCB_ATOM_NONE) {
        XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, active->atom, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (property && xcb_get_property_value_length(property.get()) >= 4) {
            const auto window =
                *static_cast<xcb_window_t *>(xcb_get_property_value(property.get()));
            if (window != XCB_WINDOW_NONE)
                return window;
        }
    }
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == XCB_WINDOW_NONE)
        return 0;
    return focus->focus;
}

// A point of the focused window (or the pointer, when the focus follows it) in the root
// window's pixels.
std::optional<QPoint> focusPoint(xcb_connection_t *connection)
{
    const xcb_window_t root = defaultRoot(connection);
    const xcb_window_t window = focusedWindow(connection, root);
    if (!window || window == root) {
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
        if (!pointer)
            return std::nullopt;
        return QPoint(pointer->root_x, pointer->root_y);
    }
    // The window may be gone by now; then there is no answer.
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    return QPoint(origin->dst_x + geometry->width / 2, origin->dst_y + geometry->height / 2);
}

// The screen holding the focused window; the primary screen when that cannot be told.
QScreen *screenOfFocus()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QGuiApplication::primaryScreen();
    const std::optional<QPoint> point = focusPoint(x11->connection());
    if (!point)
        return QGuiApplication::primaryScreen();
    // Qt keeps a screen's position in device pixels and scales only its size.
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        if (QRect(logical.topLeft(), logical.size() * screen->devicePixelRatio()).contains(*point))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

BorderOverlay::BorderOverlay(QObject *parent) : QObject(parent) {}

BorderOverlay::~BorderOverlay() = default;

void BorderOverlay::show()
{
    if (m_window) {
        qCDebug(lcApp) << "Border window already exists";
        return;
    }
    m_window = std::make_unique<PulsingBorderWindow>(screenOfFocus());
    m_window->show();
}

void BorderOverlay::hide()
{
    m_window.reset();
}
