/*
 * Keeps a private xcb connection for global shortcuts. connect opens it with retries, finds the
 * chosen screen's root window, loads the keysym table and checks for XInput 2. grab and ungrab
 * work on the root window in every Caps/Num Lock combination. keyState and mouseButtonDown ask the
 * server synchronously. readEvents drains queued events into the Events callbacks, refreshing the
 * keysym table on a mapping change, so callers renew their grabs after mappingChanged.
 */
#include "shell/x11_keyboard.h"

#include "shell/xcb_reply.h"

#include <chrono>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

namespace tarnel {

namespace {

// Five tries with four 50 ms pauses block the caller for about 200 ms of sleep at most before
// connect gives up.
constexpr int kConnectAttempts = 5;
constexpr auto kConnectRetryPause = std::chrono::milliseconds(50);

// Caps Lock and Num Lock must not break a global key, so each key is grabbed in all four lock states.
constexpr std::uint16_t kLockVariants[] = {0, X11Keyboard::kLock, X11Keyboard::kNumLock,
                                           X11Keyboard::kLock | X11Keyboard::kNumLock};

constexpr std::uint16_t kVirtualCorePointer = 2;

} // namespace

void X11Keyboard::ConnectionDeleter::operator()(xcb_connection_t* c) const {
    xcb_disconnect(c);
}

void X11Keyboard::SymbolsDeleter::operator()(xcb_key_symbols_t* s) const {
    xcb_key_symbols_free(s);
}

std::unique_ptr<X11Keyboard> X11Keyboard::connect(const QByteArray& display) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> connection;
    // An X server now and then resets a new connection while it is still closing others: try again
    // shortly before giving up on global keys for the whole run.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kConnectRetryPause);
        // An empty display passes null, so xcb uses DISPLAY. A failed xcb_connect still returns an
        // object carrying an error, so the error check decides, and the reset frees it.
        connection.reset(xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber));
        if (connection && xcb_connection_has_error(connection.get()) == 0)
            break;
        connection.reset();
    }
    if (!connection)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // ":0.1" sets screenNumber to 1 and takes one step. A number past the last screen leaves rem
    // at 0, and connect returns null.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return nullptr;

    std::unique_ptr<X11Keyboard> keyboard(new X11Keyboard);
    keyboard->m_root = it.data->root;
    keyboard->m_symbols.reset(xcb_key_symbols_alloc(connection.get()));
    XcbPtr<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
        connection.get(), xcb_input_xi_query_version(connection.get(), 2, 0), nullptr));
    // Without XInput 2 the reply is null or older, m_xinput stays false, and mouseButtonDown
    // always answers false.
    keyboard->m_xinput = version && version->major_version >= 2;
    keyboard->m_connection = std::move(connection);
    return keyboard;
}

X11Keyboard::~X11Keyboard() = default;

int X11Keyboard::fileDescriptor() const {
    return xcb_get_file_descriptor(m_connection.get());
}

bool X11Keyboard::broken() const {
    return xcb_connection_has_error(m_connection.get()) != 0;
}

std::vector<std::uint8_t> X11Keyboard::keycodes(std::uint32_t keysym) const {
    std::vector<std::uint8_t> result;
    if (keysym == 0 || !m_symbols)
        return result;
    // The returned array is malloc'ed and ends at XCB_NO_SYMBOL; every key carrying the keysym is
    // listed, in the table's order.
    XcbPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols.get(), keysym));
    if (!codes)
        return result;
    for (const xcb_keycode_t* c = codes.get(); *c != XCB_NO_SYMBOL; ++c)
        result.push_back(*c);
    return result;
}

X11Keyboard::GrabResult X11Keyboard::grab(std::uint32_t keysym, std::uint16_t modifiers) {
    const std::vector<std::uint8_t> codes = keycodes(keysym);
    if (codes.empty())
        return GrabResult::NoKey;
    xcb_connection_t* c = m_connection.get();
    std::vector<xcb_void_cookie_t> cookies;
    // All four lock variants are sent before any is checked, so they share one round trip. Only
    // the first key code is grabbed when the keysym sits on several keys; grabKeycode returns that
    // same code.
    for (std::uint16_t lock : kLockVariants)
        cookies.push_back(xcb_grab_key_checked(c, 1, m_root, modifiers | lock, codes.front(),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    // A failure on any one variant counts the whole combination as taken. The ungrab below then
    // releases the variants that did succeed.
    for (xcb_void_cookie_t cookie : cookies) {
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        if (error) // BadAccess: another program holds the combination
            taken = true;
    }
    if (taken) {
        ungrab(codes.front(), modifiers);
        return GrabResult::Taken;
    }
    return GrabResult::Grabbed;
}

std::uint8_t X11Keyboard::grabKeycode(std::uint32_t keysym) const {
    const std::vector<std::uint8_t> codes = keycodes(keysym);
    return codes.empty() ? 0 : codes.front();
}

void X11Keyboard::ungrab(std::uint8_t keycode, std::uint16_t modifiers) {
    if (keycode == 0)
        return;
    xcb_connection_t* c = m_connection.get();
    for (std::uint16_t lock : kLockVariants)
        xcb_ungrab_key(c, keycode, m_root, modifiers | lock);
    // A round trip: once this returns the server has let the key go, so another program that asks for it
    // right after gets it (a plain flush left that to the server's order of reading its clients).
    const XcbPtr<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

X11Keyboard::KeyState X11Keyboard::keyState() {
    KeyState state{};
    XcbPtr<xcb_query_keymap_reply_t> reply(
        xcb_query_keymap_reply(m_connection.get(), xcb_query_keymap(m_connection.get()), nullptr));
    // QueryKeymap answers 32 bytes, one bit for each of the 256 key codes. A failed reply leaves
    // every bit clear, so every key reads as up.
    if (reply)
        std::copy(std::begin(reply->keys), std::end(reply->keys), state.begin());
    return state;
}

bool X11Keyboard::isDown(const KeyState& state, std::uint32_t keysym) const {
    for (std::uint8_t code : keycodes(keysym))
        if (state[code / 8] & (1u << (code % 8)))
            return true;
    return false;
}

bool X11Keyboard::mouseButtonDown(int button) {
    if (!m_xinput || button < 0)
        return false;
    xcb_connection_t* c = m_connection.get();
    XcbPtr<xcb_input_xi_query_pointer_reply_t> reply(xcb_input_xi_query_pointer_reply(
        c, xcb_input_xi_query_pointer(c, m_root, kVirtualCorePointer), nullptr));
    if (!reply)
        return false;
    const int words = xcb_input_xi_query_pointer_buttons_length(reply.get());
    const std::uint32_t* mask = xcb_input_xi_query_pointer_buttons(reply.get());
    // The mask holds 32-bit words with bit n for button n, so button 9 is bit 9 of word 0. A
    // button beyond the words sent counts as up.
    if (button / 32 >= words)
        return false;
    return (mask[button / 32] >> (button % 32)) & 1u;
}

void X11Keyboard::readEvents(const Events& events) {
    xcb_connection_t* c = m_connection.get();
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit marks events another client sent with SendEvent; masking it treats them like
        // the server's own.
        switch (event->response_type & 0x7F) {
        case XCB_KEY_PRESS: {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            // Column 0 is the unshifted keysym, so Shift plus a letter reports the lower-case
            // keysym with kShift in the modifiers.
            const std::uint32_t keysym = xcb_key_symbols_get_keysym(m_symbols.get(), press->detail, 0);
            // Drops Caps Lock and Num Lock, which the lock variants of grab let through.
            const std::uint16_t modifiers = press->state & (kShift | kControl | kAlt);
            if (events.keyPressed)
                events.keyPressed(keysym, modifiers);
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
            // The table is refreshed before the callback, so grabs renewed there find the new key
            // codes. Pointer mapping changes refresh it but are not reported.
            xcb_refresh_keyboard_mapping(m_symbols.get(), mapping);
            if (mapping->request != XCB_MAPPING_POINTER && events.mappingChanged)
                events.mappingChanged();
            break;
        }
        default:
            break;
        }
    }
}

} // namespace tarnel
