#pragma once

#include <cstdint>

namespace tarnel {

// When a held global key runs its action again: once at the press, after 250 ms again, then every 40 ms
// (as often as the 100 ms poll looks). Times are tick stamps.
class GlobalKeyRepeat {
public:
    enum class Step {
        None,    // nothing to do
        Run,     // run the slot's action
        Refresh, // a held menu or title key: keep what it showed, do not run it again
    };

    // The system reported the key of `slot` pressed.
    Step pressed(int slot, std::uint32_t tick);
    // The poll found `slot` held (-1: no registered key is down).
    Step held(int slot, std::uint32_t tick);

    int lastSlot() const { return m_lastSlot; }

private:
    Step start(int slot, std::uint32_t tick);

    int m_lastSlot = -1;
    std::uint32_t m_lastTick = 0;
    std::uint32_t m_delayMs = 250;
};

} // namespace tarnel
