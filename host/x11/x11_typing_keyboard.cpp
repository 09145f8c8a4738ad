#include "x11_typing_keyboard.h"

#include "keymap_unicode.h"
#include "logging.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

// Xlib last: its macros (None, Bool, Status, ...) clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <xcb/xcb.h>

using namespace std::chrono_literals;

namespace {

// How long to give the clients to get through the key events and mapping changes sent so far
// when the focused one cannot say when it has (it does not answer _NET_WM_PING). A client can be
// busy for a frame at a time (a Qt Quick one waits for its render thread) before it reads the
// keymap again: in the benchmark, a Qt Quick window at 60 Hz lost characters with 20 ms and never
// with 30 ms; twice that, for slower machines and clients.
constexpr auto settleTime = 60ms;
// A client that has not answered by then is busy or hung; the mapping changes after that anyway.
constexpr auto pingTimeout = 1s;
constexpr auto modifierWait = 3s;
constexpr auto modifierPoll = 10ms;

// The group of `keycode` that `group` selects: keys with fewer groups bring it into range as
// their group info says (wrap by default).
int groupOfKey(XkbDescPtr layout, int keycode, int group)
{
    const int groups = XkbKeyNumGroups(layout, keycode);
    if (groups == 0)
        return -1;
    if (group < groups)
        return group;
    const unsigned info = XkbKeyGroupInfo(layout, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange: {
        const int redirected = XkbOutOfRangeGroupNumber(info);
        return redirected < groups ? redirected : 0;
    }
    default:
        return group % groups;
    }
}

const XkbAction *actionOf(XkbDescPtr layout, int keycode, int level, int group)
{
    return XkbKeyHasActions(layout, keycode) ? XkbKeyActionEntry(layout, keycode, level, group)
                                             : nullptr;
}

// Whether pressing `keycode` changes the modifiers or the group (Shift, Ctrl, AltGr, a layout
// switch key).
bool changesModifiers(XkbDescPtr layout, int keycode)
{
    if (layout->map->modmap[keycode])
        return true;
    if (!XkbKeyHasActions(layout, keycode))
        return false;
    const XkbAction *actions = XkbKeyActionsPtr(layout, keycode);
    return std::any_of(actions, actions + XkbKeyNumActions(layout, keycode),
                       [](const XkbAction &action) {
                           return action.type >= XkbSA_SetMods && action.type <= XkbSA_LockGroup;
                       });
}

bool isEmpty(XkbDescPtr layout, int keycode)
{
    const KeySym *keysyms = XkbKeySymsPtr(layout, keycode);
    return std::all_of(keysyms, keysyms + XkbKeyNumSyms(layout, keycode),
                       [](KeySym keysym) { return keysym == NoSymbol; }) &&
           !changesModifiers(layout, keycode);
}

unsigned levelOf(const XkbKeyTypeRec &type, unsigned modifiers)
{
    modifiers &= type.mods.mask;
    for (int i = 0; i < type.map_count; ++i)
        if (type.map[i].active && type.map[i].mods.mask == modifiers)
            return type.map[i].level;
    return 0;
}

// The fewest of the `allowed` modifiers that, with the `locked` ones on, select `level` of a key
// of `type`.
std::optional<unsigned> modifiersFor(const XkbKeyTypeRec &type, unsigned level, unsigned locked,
                                     unsigned allowed)
{
    std::optional<unsigned> best;
    // Each combination of them: Shift and the level shifts make a handful.
    for (unsigned modifiers = allowed;; modifiers = (modifiers - 1) & allowed) {
        if (levelOf(type, modifiers | locked) == level &&
            (!best || std::popcount(modifiers) < std::popcount(*best)))
            best = modifiers;
        if (modifiers == 0)
            return best;
    }
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool speaksProtocol(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t protocols,
                    xcb_atom_t protocol)
{
    xcb_generic_error_t *error = nullptr;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32),
        &error);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        found = std::find(atoms, atoms + count, protocol) != atoms + count;
    }
    std::free(reply);
    std::free(error);
    return found;
}

// Waits for the answer to ping `stamp`: the client sends its ping back to the root window.
bool awaitPong(xcb_connection_t *connection, xcb_atom_t protocols, xcb_atom_t ping, uint32_t stamp)
{
    const auto deadline = std::chrono::steady_clock::now() + pingTimeout;
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            bool pong = false;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                pong = message->type == protocols && message->data.data32[0] == ping &&
                       message->data.data32[1] == stamp;
            }
            std::free(event);
            if (pong)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (xcb_connection_has_error(connection) || left <= 0)
            return false;
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, int(left));
    }
}

} // namespace

std::unique_ptr<TypingKeyboard> TypingKeyboard::open()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        const QByteArray name = qgetenv("DISPLAY");
        if (name.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qCWarning(lcApp) << "Typing into other applications is off: this Wayland session "
                                "has no X11 display (XWayland) to type through";
        else if (name.isEmpty())
            qCWarning(lcApp) << "Typing into other applications is off: there is no X display "
                                "(DISPLAY is not set)";
        else
            qCWarning(lcApp) << "Typing into other applications is off: cannot open the X display"
                             << name;
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        qCWarning(lcApp) << "Typing into other applications is off: the X server has no XTEST "
                            "extension";
        XCloseDisplay(display);
        return nullptr;
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
        qCWarning(lcApp) << "Typing into other applications is off: the X server has no X "
                            "keyboard extension (XKB)";
        XCloseDisplay(display);
        return nullptr;
    }
    xcb_connection_t *pinging = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(pinging)) {
        xcb_disconnect(pinging);
        pinging = nullptr;
    }
    return std::unique_ptr<TypingKeyboard>(new TypingKeyboard(display, pinging));
}

TypingKeyboard::TypingKeyboard(Display *display, xcb_connection_t *pinging)
    : m_display(display), m_pinging(pinging), m_root(unsigned(DefaultRootWindow(display)))
{
    if (m_pinging) {
        m_wmProtocols = internAtom(m_pinging, "WM_PROTOCOLS");
        m_netWmPing = internAtom(m_pinging, "_NET_WM_PING");
    }
}

TypingKeyboard::~TypingKeyboard()
{
    releaseSpareKeys();
    if (m_layout)
        XkbFreeKeyboard(m_layout, 0, True);
    XCloseDisplay(m_display);
    if (m_pinging)
        xcb_disconnect(m_pinging);
}

void TypingKeyboard::typeText(const std::vector<std::u32string> &characters,
                              const std::function<bool()> &stopping)
{
    if (!beginText(stopping))
        return;
    for (std::size_t at = 0; at < characters.size() && !stopping(); ++at)
        for (const char32_t codePoint : characters[at])
            type(codePoint, characters, at);
    endText();
}

bool TypingKeyboard::beginText(const std::function<bool()> &stopping)
{
    m_typed = m_throughSpares = m_catchUps = m_dropped = 0;
    readLayout();
    if (!m_layout)
        return false;
    waitForModifierKeysReleased(stopping);

    XkbStateRec state{};
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    // A latched modifier (sticky keys) would apply to the first key typed.
    if (state.latched_mods)
        XkbLatchModifiers(m_display, XkbUseCoreKbd, state.latched_mods, 0);
    // Caps Lock capitalises more than the levels say: clients apply it to any key whose type
    // ignores Lock (XKB's rule for an unconsumed Lock), the spare keys among them. Off for the
    // text, it cannot; endText() locks it again.
    m_capsUnlocked = state.locked_mods & LockMask;
    if (m_capsUnlocked)
        XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, 0);
    readCharacters(state.group, state.locked_mods & ~LockMask);
    return true;
}

void TypingKeyboard::readLayout()
{
    if (m_layout)
        XkbFreeKeyboard(m_layout, 0, True);
    m_layout = XkbGetMap(m_display,
                         XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbKeyActionsMask,
                         XkbUseCoreKbd);
    if (!m_layout)
        qCWarning(lcApp) << "Cannot read the keyboard layout: typing nothing";
}

std::vector<unsigned char> TypingKeyboard::heldModifierKeys() const
{
    char down[32];
    XQueryKeymap(m_display, down);
    std::vector<unsigned char> held;
    for (int keycode = m_layout->min_key_code; keycode <= m_layout->max_key_code; ++keycode)
        if (down[keycode / 8] & (1 << keycode % 8) && changesModifiers(m_layout, keycode))
            held.push_back(static_cast<unsigned char>(keycode));
    return held;
}

void TypingKeyboard::waitForModifierKeysReleased(const std::function<bool()> &stopping)
{
    const auto giveUp = std::chrono::steady_clock::now() + modifierWait;
    for (std::vector<unsigned char> held = heldModifierKeys(); !held.empty() && !stopping();
         held = heldModifierKeys()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            // Stuck rather than held (a program that pressed it ended): let go of it for the user.
            qCWarning(lcApp) << held.size() << "modifier keys still down after"
                             << modifierWait.count() << "s: releasing them before typing";
            for (const unsigned char keycode : held)
                XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
            XSync(m_display, False);
            return;
        }
        std::this_thread::sleep_for(modifierPoll);
    }
}

void TypingKeyboard::readCharacters(int group, unsigned lockedModifiers)
{
    m_characters.clear();
    m_spares.clear();
    m_modifierKeys.fill(0);
    const XkbDescPtr layout = m_layout;

    // The keys that shift levels: Shift, and the level-3 (AltGr) and level-5 shifts, whichever
    // real modifiers they set in this layout.
    for (int keycode = layout->min_key_code; keycode <= layout->max_key_code; ++keycode) {
        const int keyGroup = groupOfKey(layout, keycode, group);
        const XkbAction *action = keyGroup < 0 ? nullptr : actionOf(layout, keycode, 0, keyGroup);
        if (!action || action->type != XkbSA_SetMods)
            continue;
        const KeySym keysym = XkbKeySymEntry(layout, keycode, 0, keyGroup);
        if (keysym != XK_Shift_L && keysym != XK_Shift_R && keysym != XK_ISO_Level3_Shift &&
            keysym != XK_ISO_Level5_Shift)
            continue;
        const unsigned modifier = action->mods.flags & XkbSA_UseModMapMods
                                      ? layout->map->modmap[keycode]
                                      : action->mods.mask;
        if (std::popcount(modifier) == 1 && !m_modifierKeys[std::countr_zero(modifier)])
            m_modifierKeys[std::countr_zero(modifier)] = static_cast<unsigned char>(keycode);
    }
    unsigned shifts = 0;
    for (std::size_t bit = 0; bit < m_modifierKeys.size(); ++bit)
        if (m_modifierKeys[bit])
            shifts |= 1u << bit;

    for (int keycode = layout->min_key_code; keycode <= layout->max_key_code; ++keycode) {
        if (isEmpty(layout, keycode)) {
            m_spares.push_back(static_cast<unsigned char>(keycode));
            continue;
        }
        const int keyGroup = groupOfKey(layout, keycode, group);
        if (keyGroup < 0)
            continue;
        const XkbKeyTypeRec &type = *XkbKeyKeyType(layout, keycode, keyGroup);
        for (unsigned level = 0; level < type.num_levels; ++level) {
            const char32_t character =
                keysymCodePoint(XkbKeySymEntry(layout, keycode, level, keyGroup));
            const XkbAction *action = actionOf(layout, keycode, int(level), keyGroup);
            if (!character || (action && action->type != XkbSA_NoAction))
                continue;
            const std::optional<unsigned> modifiers =
                modifiersFor(type, level, lockedModifiers, shifts);
            if (!modifiers)
                continue;
            const Stroke stroke{static_cast<unsigned char>(keycode), *modifiers};
            const auto [known, added] = m_characters.try_emplace(character, stroke);
            if (!added && std::popcount(stroke.modifiers) < std::popcount(known->second.modifiers))
                known->second = stroke;
        }
    }
}

void TypingKeyboard::type(char32_t codePoint, const std::vector<std::u32string> &characters,
                          std::size_t at)
{
    ++m_typed;
    if (const auto known = m_characters.find(codePoint); known != m_characters.end()) {
        press(known->second);
        return;
    }
    const unsigned long keysym = unicodeKeysym(codePoint);
    if (!m_spareFor.contains(keysym))
        mapSpares(characters, at);
    if (const auto spare = m_spareFor.find(keysym); spare != m_spareFor.end()) {
        ++m_throughSpares;
        press(Stroke{spare->second, 0});
    } else {
        ++m_dropped;
    }
}

void TypingKeyboard::press(const Stroke &stroke)
{
    for (std::size_t bit = 0; bit < m_modifierKeys.size(); ++bit)
        if (stroke.modifiers & (1u << bit))
            XTestFakeKeyEvent(m_display, m_modifierKeys[bit], True, CurrentTime);
    XTestFakeKeyEvent(m_display, stroke.keycode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, stroke.keycode, False, CurrentTime);
    for (std::size_t bit = m_modifierKeys.size(); bit-- > 0;)
        if (stroke.modifiers & (1u << bit))
            XTestFakeKeyEvent(m_display, m_modifierKeys[bit], False, CurrentTime);
}

// Gives the spares the characters the layout lacks from character `from` on, in order, as many
// as there are spares: those a spare already holds stay, the others take the empty spares first.
void TypingKeyboard::mapSpares(const std::vector<std::u32string> &characters, std::size_t from)
{
    std::vector<unsigned long> wanted;
    for (std::size_t at = from; at < characters.size() && wanted.size() < m_spares.size(); ++at) {
        for (const char32_t codePoint : characters[at]) {
            const unsigned long keysym = unicodeKeysym(codePoint);
            if (!m_characters.contains(codePoint) && wanted.size() < m_spares.size() &&
                std::find(wanted.begin(), wanted.end(), keysym) == wanted.end())
                wanted.push_back(keysym);
        }
    }
    std::vector<unsigned char> empty, unwanted;
    for (const unsigned char spare : m_spares) {
        const unsigned long held = m_keysymOnSpare[spare];
        if (held == NoSymbol)
            empty.push_back(spare);
        else if (std::find(wanted.begin(), wanted.end(), held) == wanted.end())
            unwanted.push_back(spare);
    }
    std::vector<std::pair<unsigned char, unsigned long>> changes;
    bool remapping = false;
    for (const unsigned long keysym : wanted) {
        if (m_spareFor.contains(keysym))
            continue;
        std::vector<unsigned char> &pool = empty.empty() ? unwanted : empty;
        const unsigned char spare = pool.back();
        pool.pop_back();
        if (m_keysymOnSpare[spare] != NoSymbol) {
            m_spareFor.erase(m_keysymOnSpare[spare]);
            remapping = true;
        }
        m_keysymOnSpare[spare] = keysym;
        m_spareFor.emplace(keysym, spare);
        changes.emplace_back(spare, keysym);
    }
    // A client still behind would read the new mapping for key events of the old.
    if (remapping)
        letClientsCatchUp();
    setSpareKeysyms(changes);
}

// One mapping change for all of `keysyms` (NoSymbol empties a spare): each change has every
// client read the whole keymap again. It carries the keys between the spares too, as they are.
void TypingKeyboard::setSpareKeysyms(
    const std::vector<std::pair<unsigned char, unsigned long>> &keysyms)
{
    if (keysyms.empty())
        return;
    // As they are now: another program may have changed the layout since the text began.
    XkbGetUpdatedMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, m_layout);
    int oneLevel[XkbNumKbdGroups] = {XkbOneLevelIndex};
    XkbMapChangesRec changes{};
    int first = m_layout->max_key_code, last = m_layout->min_key_code;
    for (const auto &[spare, keysym] : keysyms) {
        const bool ours = XkbKeyNumGroups(m_layout, spare) == 1 &&
                          XkbKeyKeyTypeIndex(m_layout, spare, 0) == XkbOneLevelIndex;
        if (keysym == NoSymbol) {
            if (!ours) // a new layout has put something else there
                continue;
            XkbChangeTypesOfKey(m_layout, spare, 0, XkbGroup1Mask, oneLevel, &changes);
        } else {
            if (!ours)
                XkbChangeTypesOfKey(m_layout, spare, 1, XkbGroup1Mask, oneLevel, &changes);
            XkbKeySymsPtr(m_layout, spare)[0] = keysym;
        }
        first = std::min(first, int(spare));
        last = std::max(last, int(spare));
    }
    if (first > last)
        return;
    changes = XkbMapChangesRec{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
    XkbChangeMap(m_display, m_layout, &changes);
}

void TypingKeyboard::endText()
{
    if (m_capsUnlocked) {
        XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, LockMask);
        m_capsUnlocked = false;
    }
    XSync(m_display, False);
    qCDebug(lcApp) << "Typed" << m_typed << "code points," << m_throughSpares
                   << "through spare keycodes, waiting" << m_catchUps
                   << "times for the focused client";
    if (m_dropped)
        qCWarning(lcApp) << m_dropped
                         << "characters not typed: the keyboard layout leaves no keycode spare";
}

void TypingKeyboard::releaseSpareKeys()
{
    std::vector<std::pair<unsigned char, unsigned long>> emptied;
    for (const unsigned char spare : m_spares)
        if (std::exchange(m_keysymOnSpare[spare], NoSymbol) != NoSymbol)
            emptied.emplace_back(spare, NoSymbol);
    m_spareFor.clear();
    if (emptied.empty())
        return;
    letClientsCatchUp();
    setSpareKeysyms(emptied);
    XSync(m_display, False);
}

void TypingKeyboard::letClientsCatchUp()
{
    XSync(m_display, False);
    ++m_catchUps;
    if (!pingFocusedClient())
        std::this_thread::sleep_for(settleTime);
}

// A client answers _NET_WM_PING in turn with the events before it: once the answer is back, it
// has handled every key event and mapping change sent so far.
bool TypingKeyboard::pingFocusedClient()
{
    if (!m_pinging || m_netWmPing == XCB_ATOM_NONE)
        return false;
    const xcb_window_t window = pingableFocusWindow();
    if (window == XCB_NONE)
        return false;

    // The answer goes to the root window, for the clients listening for its substructure (as
    // window managers expect) or for its structure (as Qt sends it).
    const uint32_t listen = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_pinging, m_root, XCB_CW_EVENT_MASK, &listen);
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = window;
    ping.type = m_wmProtocols;
    ping.data.data32[0] = m_netWmPing;
    ping.data.data32[1] = ++m_pingStamp;
    ping.data.data32[2] = window;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        m_pinging, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ping));
    bool answered = false;
    if (xcb_generic_error_t *error = xcb_request_check(m_pinging, sent))
        std::free(error); // the window went away meanwhile
    else
        answered = awaitPong(m_pinging, m_wmProtocols, m_netWmPing, m_pingStamp);
    const uint32_t quiet = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_pinging, m_root, XCB_CW_EVENT_MASK, &quiet);
    xcb_flush(m_pinging);
    return answered;
}

// The top-level window of the focused client, if it takes pings: the focus may be on one of its
// children.
unsigned TypingKeyboard::pingableFocusWindow()
{
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(m_pinging, xcb_get_input_focus(m_pinging), nullptr);
    xcb_window_t window = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    for (int depth = 0; window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT &&
                        window != m_root && depth < 16;
         ++depth) {
        if (speaksProtocol(m_pinging, window, m_wmProtocols, m_netWmPing))
            return window;
        xcb_generic_error_t *error = nullptr;
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_pinging, xcb_query_tree(m_pinging, window), &error);
        window = tree ? tree->parent : XCB_NONE;
        std::free(tree);
        std::free(error);
    }
    return XCB_NONE;
}
