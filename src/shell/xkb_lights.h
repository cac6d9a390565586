#pragma once

#include "ui_model/keyboard_lights.h"

#include <array>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace tarnel {

// The lock-key lights of an X server's keyboard, through its keyboard extension (XKB) on a connection the
// caller keeps open. Caps Lock and Num Lock light with their locked modifiers, as pressing the keys does,
// because the server lets no client switch those two lights alone; Scroll Lock, which most keymaps tie to
// no modifier, is switched as a named indicator (the way `xset led named "Scroll Lock"` does it).
class XkbLights final : public KeyboardLightsPort {
public:
    // Null when the server has no keyboard extension.
    static std::unique_ptr<XkbLights> open(xcb_connection_t* connection);

    LockLights lights() override;
    void setLight(LockKey key, bool on) override;

private:
    explicit XkbLights(xcb_connection_t* connection) : m_connection(connection) {}

    // A light as the keymap defines it now.
    struct Indicator {
        bool found = false;
        bool on = false;
        std::uint8_t lockMods = 0; // the modifiers whose lock lights it; 0: none
        bool explicitAllowed = false;
    };
    void readIndicators();

    xcb_connection_t* m_connection;
    std::array<std::uint32_t, 3> m_names{}; // atoms "Num Lock", "Caps Lock", "Scroll Lock"
    std::array<Indicator, 3> m_indicators{};
};

} // namespace tarnel
