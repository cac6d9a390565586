/*
 * Takes the bound global action keys from the X server through X11Keyboard and runs their actions.
 * registerGlobalKeys grabs or releases all of them. X events reach readEvents through the socket
 * notifier; it routes presses to pressed and grabs again after a keyboard mapping change. A 100 ms
 * timer runs poll for held keys and the mouse side buttons. Both paths feed one GlobalKeyRepeat,
 * so a key seen by both runs once.
 */
#include "shell/global_hot_keys.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "config/action_table.h"
#include "config/key_bindings.h"
#include "config/virtual_keys.h"
#include "shell/session_state.h"
#include "shell/x11_keyboard.h"

#include <QSocketNotifier>
#include <QTimer>
#include <utility>

namespace tarnel {

namespace {

constexpr int kPollMs = 100;
constexpr int kMouseBackButton = 8;
constexpr int kMouseForwardButton = 9;

// Maps a global slot to its place in m_registered and m_grabs; it is only meaningful for slots
// from kFirstGlobalAction to kActionCount - 1.
std::size_t Index(int slot) {
    return static_cast<std::size_t>(slot - kFirstGlobalAction);
}

// The mouse side buttons bound alone are watched by the poll, never taken from the system.
bool IsPolledMouseButton(int code) {
    return code == kMouseBackKey || code == kMouseForwardKey;
}

// Special keys are taken bare or with Shift only; every other key needs Ctrl and Alt, plus Shift
// when the binding's Shift bit is set.
std::uint16_t GrabModifiers(int code) {
    const bool shift = code & kShiftBit;
    if (IsSpecialKey(BindingKey(code)))
        return shift ? X11Keyboard::kShift : 0;
    return X11Keyboard::kControl | X11Keyboard::kAlt | (shift ? X11Keyboard::kShift : 0);
}

// Combinations the X server keeps for itself before any grab sees them (console switch, video modes,
// killing the server): grabbing them would show a key in the menus that switches the console instead.
bool ServerKeepsCombination(int code) {
    const int vk = BindingKey(code);
    if (IsSpecialKey(vk))
        return false;
    const bool shift = code & kShiftBit;
    if (vk >= 112 && vk <= 123) // F1..F12
        return !shift;
    return vk == 107 || vk == 109 || vk == 8 || vk == 46; // number-pad Add and Substract, Backspace, Delete
}

} // namespace

GlobalHotKeys::GlobalHotKeys(Application& app, const QByteArray& display, Runner run)
    : m_app(app), m_run(std::move(run)) {
    if (!m_run)
        m_run = [this](int slot) { ExecuteAction(m_app, slot, true); };
    m_keyboard = X11Keyboard::connect(display);
    // Without an X connection, neither the notifier nor the timer exists; available() is then
    // false, and registering only logs.
    if (!m_keyboard)
        return;
    m_notifier = new QSocketNotifier(m_keyboard->fileDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollMs);
    connect(m_pollTimer, &QTimer::timeout, this, [this] { poll(); });
}

GlobalHotKeys::~GlobalHotKeys() {
    if (m_keyboard && m_on)
        releaseAll();
}

bool GlobalHotKeys::isRegistered(int slot) const {
    return IsGlobalAction(slot) && m_registered[Index(slot)];
}

void GlobalHotKeys::registerGlobalKeys(bool on) {
    if (on) {
        m_app.log(QStringLiteral("Registering global keys"));
        if (!m_keyboard) {
            m_app.log(QStringLiteral("Global keys not available on this session"));
            return;
        }
        // Registering again while on first gives back every current grab, so bindings changed
        // since the last call are taken afresh.
        if (m_on)
            releaseAll();
        m_on = true;
        grabAll();
        m_pollTimer->start();
    } else {
        m_app.log(QStringLiteral("Unregistering global keys"));
        if (m_keyboard && m_on)
            releaseAll();
        m_on = false;
        // Cleared here as well, because releaseAll is skipped when there is no keyboard or the
        // keys were off.
        m_registered.fill(false);
        if (m_pollTimer)
            m_pollTimer->stop();
    }
}

void GlobalHotKeys::grabAll() {
    for (int slot = kFirstGlobalAction; slot < kActionCount; ++slot) {
        const int code = m_app.settings.Keys[slot];
        if (code == 0)
            continue;
        // Polled buttons count as registered without any grab, so their m_grabs entry stays empty.
        if (IsPolledMouseButton(code)) {
            m_registered[Index(slot)] = true;
            continue;
        }
        const int vk = BindingKey(code);
        const std::uint32_t keysym = KeysymForVirtualKey(vk);
        const bool grabbed =
            keysym != 0 && !ServerKeepsCombination(code) &&
            m_keyboard->grab(keysym, GrabModifiers(code)) == X11Keyboard::GrabResult::Grabbed;
        if (grabbed) {
            m_registered[Index(slot)] = true;
            // The key code is stored at grab time, so releaseAll ungrabs exactly what was taken,
            // even after a layout change has moved the keysym.
            m_grabs[Index(slot)] = Grab{m_keyboard->grabKeycode(keysym), GrabModifiers(code)};
        } else {
            // Logs the slot in decimal, the code in upper-case hex (such as 1A5), and 1 or 0 for
            // whether the key is special.
            m_app.log(QStringLiteral("Could not regKey: %1, %2 (%3)")
                          .arg(slot)
                          .arg(QString::number(code, 16).toUpper())
                          .arg(IsSpecialKey(vk) ? 1 : 0));
        }
    }
}

void GlobalHotKeys::releaseAll() {
    for (int slot = kFirstGlobalAction; slot < kActionCount; ++slot) {
        if (!m_registered[Index(slot)])
            continue;
        m_registered[Index(slot)] = false;
        const Grab grab = std::exchange(m_grabs[Index(slot)], Grab{});
        m_keyboard->ungrab(grab.keycode, grab.modifiers);
    }
}

void GlobalHotKeys::readEvents() {
    if (!m_keyboard)
        return;
    X11Keyboard::Events events;
    events.keyPressed = [this](std::uint32_t keysym, std::uint16_t modifiers) { pressed(keysym, modifiers); };
    // A new keyboard layout may put the keys on other key codes: take them again.
    events.mappingChanged = [this] {
        if (m_on) {
            releaseAll();
            grabAll();
        }
    };
    m_keyboard->readEvents(events);
    // A broken connection would keep waking the notifier; disabling it stops readEvents from being
    // called for that connection.
    if (m_keyboard->broken() && m_notifier)
        m_notifier->setEnabled(false);
}

void GlobalHotKeys::pressed(std::uint32_t keysym, std::uint16_t modifiers) {
    if (!m_on)
        return;
    for (int slot = kFirstGlobalAction; slot < kActionCount; ++slot) {
        if (!m_registered[Index(slot)])
            continue;
        const int code = m_app.settings.Keys[slot];
        if (IsPolledMouseButton(code))
            continue;
        // The first registered slot whose keysym and exact modifier mask match wins; if the repeat
        // already tracks that slot, pressed returns None, so a key the poll has already run is not
        // run twice.
        if (KeysymForVirtualKey(BindingKey(code)) == keysym && GrabModifiers(code) == modifiers) {
            step(m_repeat.pressed(slot, TickStamp(m_app.clock)), slot);
            return;
        }
    }
}

// Side-button bindings read the pointer's button state; all other bindings read the key-state
// snapshot taken once per poll.
bool GlobalHotKeys::slotKeyDown(int slot, const X11Keyboard::KeyState& keys) {
    const int vk = BindingKey(m_app.settings.Keys[slot]);
    if (vk == kMouseBackKey)
        return m_keyboard->mouseButtonDown(kMouseBackButton);
    if (vk == kMouseForwardKey)
        return m_keyboard->mouseButtonDown(kMouseForwardButton);
    return m_keyboard->isDown(keys, KeysymForVirtualKey(vk));
}

void GlobalHotKeys::poll() {
    if (!m_on || !m_keyboard || m_app.shell.modalDepth > 0)
        return;
    // Keys pressed in another user's session are not this user's.
    if (m_app.settings.AutoPauseOnUserSwitch && !m_app.session.active())
        return;
    const X11Keyboard::KeyState keys = m_keyboard->keyState();
    const auto down = [&](std::uint32_t left, std::uint32_t right) {
        return m_keyboard->isDown(keys, left) || m_keyboard->isDown(keys, right);
    };
    const bool shift = down(KeysymForVirtualKey(160), KeysymForVirtualKey(161));
    const bool ctrl = down(KeysymForVirtualKey(162), KeysymForVirtualKey(163));
    const bool alt = down(KeysymForVirtualKey(164), KeysymForVirtualKey(165));
    int winner = -1;
    // When several slots fit, the last one in ascending order wins. Shift must match the binding
    // exactly; special keys need Alt up and ignore Ctrl, and other keys need both Ctrl and Alt.
    for (int slot = kFirstGlobalAction; slot < kActionCount; ++slot) {
        if (!m_registered[Index(slot)])
            continue;
        const int code = m_app.settings.Keys[slot];
        if (((code & kShiftBit) != 0) != shift)
            continue;
        const bool special = IsSpecialKey(BindingKey(code));
        const bool modifiersFit = special ? !alt : (alt && ctrl);
        if (modifiersFit && slotKeyDown(slot, keys))
            winner = slot;
    }
    // Trace in ms ticks: a key first seen at 1000 runs. At 1100 it is held, but 100 < 250, so
    // nothing happens. At 1300 it runs again and the delay drops to 40, so each later poll runs
    // it. A winner of -1 resets the tracked slot, so the next press starts fresh.
    step(m_repeat.held(winner, TickStamp(m_app.clock)), winner);
}

void GlobalHotKeys::step(GlobalKeyRepeat::Step what, int slot) {
    if (what == GlobalKeyRepeat::Step::Run)
        m_run(slot);
}

} // namespace tarnel
