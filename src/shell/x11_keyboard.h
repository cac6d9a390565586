#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct _XCBKeySymbols; // xcb_key_symbols_t

namespace tarnel {

// An own connection to the X server for the global keys: grabs on the root window, the state of every key
// and of the mouse side buttons. Separate from the toolkit's connection so that the keys need no window.
class X11Keyboard {
public:
    // Modifier masks as the X server numbers them.
    static constexpr std::uint16_t kShift = 1 << 0;
    static constexpr std::uint16_t kLock = 1 << 1;
    static constexpr std::uint16_t kControl = 1 << 2;
    static constexpr std::uint16_t kAlt = 1 << 3;     // Mod1
    static constexpr std::uint16_t kNumLock = 1 << 4; // Mod2

    // Null when no X server answers on `display` (empty: the DISPLAY of the session).
    static std::unique_ptr<X11Keyboard> connect(const QByteArray& display);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    int fileDescriptor() const;

    enum class GrabResult { Grabbed, Taken, NoKey };
    // Takes keysym + modifiers for this client, also with Caps Lock and Num Lock on. Taken: another client
    // holds one of the combinations (nothing stays grabbed). NoKey: the keyboard has no such key.
    GrabResult grab(std::uint32_t keysym, std::uint16_t modifiers);
    // The key code a grab of `keysym` takes now (0: none); give it back by that code, since a new keyboard
    // mapping may have moved the keysym elsewhere.
    std::uint8_t grabKeycode(std::uint32_t keysym) const;
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers);

    // The keys that are down now, one bit per key code.
    using KeyState = std::array<std::uint8_t, 32>;
    KeyState keyState();
    bool isDown(const KeyState& state, std::uint32_t keysym) const;
    // Whether mouse button 8 or 9 (back, forward) is down; false without the input extension.
    bool mouseButtonDown(int button);

    // Reads what the server sent: presses of grabbed keys (with their keysym and modifiers, the lock
    // modifiers removed) and changes of the keyboard mapping (after which every grab must be renewed).
    struct Events {
        std::function<void(std::uint32_t keysym, std::uint16_t modifiers)> keyPressed;
        std::function<void()> mappingChanged;
    };
    void readEvents(const Events& events);
    bool broken() const;

private:
    X11Keyboard() = default;
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym) const;

    struct ConnectionDeleter {
        void operator()(xcb_connection_t* c) const;
    };
    struct SymbolsDeleter {
        void operator()(_XCBKeySymbols* s) const;
    };
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> m_connection;
    std::unique_ptr<_XCBKeySymbols, SymbolsDeleter> m_symbols;
    std::uint32_t m_root = 0;
    bool m_xinput = false;
};

} // namespace tarnel
