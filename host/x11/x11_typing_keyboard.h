#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct _XDisplay;
struct _XkbDesc;
struct xcb_connection_t;

// The X keyboard as the typist drives it, over display connections of its own: use it from one
// thread only.
//
// A character the current layout has (in the active group, at a level reached with Shift, the
// level-3 or the level-5 modifier) is typed with its own key. Any other is typed with a spare
// keycode, one the layout leaves empty, mapped to the character's keysym. There are some twenty
// spares; one mapping change gives them the next characters of the text they are needed for, all
// at once, and they keep them while those are typed. That costs no waiting: the key events queue
// behind the change on the server, and every client reads the new mapping when it gets to the
// change, before the key events. A mapping may change again only once the clients have read all
// of it, so the only waits are there: when a text needs more such characters than there are
// spares, and before the spares are emptied after the text.
class TypingKeyboard
{
public:
    // The keyboard of the X display, or none when there is no display or it lacks XTEST or the
    // X keyboard extension; logs why not.
    static std::unique_ptr<TypingKeyboard> open();
    ~TypingKeyboard();

    TypingKeyboard(const TypingKeyboard &) = delete;
    TypingKeyboard &operator=(const TypingKeyboard &) = delete;

    // Types `characters` (the code points of each user-perceived character) into the focused
    // window, and returns once the X server has every key event. Waits first until the user has
    // let go of every modifier key (the Ctrl+Shift of a hot key, say), so no letter becomes a
    // shortcut. Stops after a character once `stopping` holds.
    void typeText(const std::vector<std::u32string> &characters,
                  const std::function<bool()> &stopping);
    // Empties the spare keycodes the last text used, once the focused client has read them.
    void releaseSpareKeys();

private:
    struct Stroke
    {
        unsigned char keycode;
        unsigned modifiers; // real modifiers to hold for it
    };

    TypingKeyboard(_XDisplay *display, xcb_connection_t *pinging);
    bool beginText(const std::function<bool()> &stopping);
    void endText();
    void readLayout();
    std::vector<unsigned char> heldModifierKeys() const;
    void waitForModifierKeysReleased(const std::function<bool()> &stopping);
    void readCharacters(int group, unsigned lockedModifiers);
    void type(char32_t codePoint, const std::vector<std::u32string> &characters, std::size_t at);
    void press(const Stroke &stroke);
    void mapSpares(const std::vector<std::u32string> &characters, std::size_t from);
    void setSpareKeysyms(const std::vector<std::pair<unsigned char, unsigned long>> &keysyms);
    void letClientsCatchUp();
    bool pingFocusedClient();
    unsigned pingableFocusWindow();

    _XDisplay *m_display;
    _XkbDesc *m_layout = nullptr;
    std::unordered_map<char32_t, Stroke> m_characters;
    std::array<unsigned char, 8> m_modifierKeys{}; // a key that sets each real modifier
    bool m_capsUnlocked = false;

    std::vector<unsigned char> m_spares;
    std::array<unsigned long, 256> m_keysymOnSpare{};            // by keycode; NoSymbol if empty
    std::unordered_map<unsigned long, unsigned char> m_spareFor; // by keysym

    // A second connection, through which a request that fails is merely answered with an error:
    // on Xlib's, the default error handler would end the process.
    xcb_connection_t *m_pinging;
    unsigned m_root = 0;
    unsigned m_wmProtocols = 0;
    unsigned m_netWmPing = 0;
    unsigned m_pingStamp = 0;

    int m_typed = 0;
    int m_throughSpares = 0;
    int m_catchUps = 0;
    int m_dropped = 0;
};
