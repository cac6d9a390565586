#include "shell/global_key_repeat.h"

#include "base/clock.h"

namespace tarnel {

namespace {

constexpr std::uint32_t kFirstRepeatMs = 250;
constexpr std::uint32_t kNextRepeatMs = 40;

// The menu and title keys show something; holding them keeps it shown instead of opening it again.
bool ShowsSomething(int slot) {
    return slot >= 160 && slot <= 163;
}

} // namespace

GlobalKeyRepeat::Step GlobalKeyRepeat::start(int slot, std::uint32_t tick) {
    m_lastSlot = slot;
    m_lastTick = tick;
    m_delayMs = kFirstRepeatMs;
    return Step::Run;
}

GlobalKeyRepeat::Step GlobalKeyRepeat::pressed(int slot, std::uint32_t tick) {
    return slot == m_lastSlot ? Step::None : start(slot, tick);
}

GlobalKeyRepeat::Step GlobalKeyRepeat::held(int slot, std::uint32_t tick) {
    if (slot < 0) {
        m_lastSlot = -1;
        return Step::None;
    }
    if (slot != m_lastSlot)
        return start(slot, tick);
    if (TickElapsed(m_lastTick, tick) < m_delayMs)
        return Step::None;
    m_lastTick = tick;
    m_delayMs = kNextRepeatMs;
    return ShowsSomething(slot) ? Step::Refresh : Step::Run;
}

} // namespace tarnel
