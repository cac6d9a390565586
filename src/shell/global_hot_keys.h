#pragma once

#include "actions/global_key_registration.h"
#include "shell/global_key_repeat.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace tarnel {

class Application;
class X11Keyboard;

// The global actions (slots 115..170) while another program has the focus: their keys are taken from the X
// server (Ctrl+Alt+key, Shift added by the binding; media and browser keys without Ctrl+Alt), presses run
// the action, and a 100 ms poll repeats held keys and watches the mouse side buttons.
class GlobalHotKeys final : public QObject, public GlobalKeyRegistration {
public:
    // Runs a slot's action; by default the dispatcher's, as the user's.
    using Runner = std::function<void(int slot)>;

    // `display`: the X display to use; empty for the session's.
    explicit GlobalHotKeys(Application& app, const QByteArray& display = {}, Runner run = {});
    ~GlobalHotKeys() override;

    // On: log "Registering global keys" and take every bound global key; a key the system refuses is logged
    // and left out. Off: give them all back.
    void registerGlobalKeys(bool on) override;

    bool available() const { return m_keyboard != nullptr; }
    bool isRegistered(int slot) const;

    // The 100 ms step: runs held keys again and the mouse side buttons (a timer calls it while keys are on).
    void poll();
    // Handles what the X server sent (the connection's socket notifier calls it).
    void readEvents();

private:
    void grabAll();
    void releaseAll();
    void pressed(std::uint32_t keysym, std::uint16_t modifiers);
    void step(GlobalKeyRepeat::Step what, int slot);
    bool slotKeyDown(int slot, const std::array<std::uint8_t, 32>& keys);

    Application& m_app;
    Runner m_run;
    std::unique_ptr<X11Keyboard> m_keyboard;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_pollTimer = nullptr;
    bool m_on = false;
    std::array<bool, 56> m_registered{};
    // What each registered key holds (key code 0 for a polled mouse button), to give back exactly that
    // after the bindings or the keyboard mapping changed.
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };
    std::array<Grab, 56> m_grabs{};
    GlobalKeyRepeat m_repeat;
};

} // namespace tarnel
