/*
 * Keeps one Entry per command code in a fixed array and tells an optional listener about each real
 * change. Setters do nothing for a code outside 0..999, and they return early when nothing would
 * change, so the listener hears only changes.
 */
#include "ui_model/command_state.h"

namespace tarnel {

const CommandState::Entry& CommandState::entry(int code) const {
    // Every out-of-range code shares the single default m_outside, so a read never indexes past
    // the array.
    return valid(code) ? m_entries[static_cast<std::size_t>(code)] : m_outside;
}

void CommandState::changed(int code) {
    // Without a listener the state still changes, just silently.
    if (m_listener)
        m_listener->onCommandChanged(code);
}

void CommandState::enable(int code, bool on) {
    if (!valid(code))
        return;
    auto& e = m_entries[static_cast<std::size_t>(code)];
    if (e.enabled == on)
        return;
    e.enabled = on;
    changed(code);
}

void CommandState::setOperational(int code, bool on) {
    if (!valid(code))
        return;
    auto& e = m_entries[static_cast<std::size_t>(code)];
    if (e.operational == on)
        return;
    e.operational = on;
    changed(code);
}

void CommandState::check(int code, bool on) {
    if (!valid(code))
        return;
    auto& e = m_entries[static_cast<std::size_t>(code)];
    // A radio entry is rewritten even when its checked value is the same, because clearing its
    // radio flag changes how it is drawn.
    if (e.checked == on && !e.radio)
        return;
    e.checked = on;
    e.radio = false;
    changed(code);
}

void CommandState::radioCheck(int first, int last, int chosen) {
    // Invalid codes in the range are skipped. A chosen code outside first..last clears every entry
    // of the range.
    for (int code = first; code <= last; ++code) {
        if (!valid(code))
            continue;
        auto& e = m_entries[static_cast<std::size_t>(code)];
        const bool on = code == chosen;
        if (e.radio && e.checked == on)
            continue;
        e.radio = true;
        e.checked = on;
        changed(code);
    }
}

void CommandState::setShortcutText(int code, const QString& localKey, const QString& globalKey) {
    if (!valid(code))
        return;
    auto& e = m_entries[static_cast<std::size_t>(code)];
    if (e.localKey == localKey && e.globalKey == globalKey)
        return;
    e.localKey = localKey;
    e.globalKey = globalKey;
    changed(code);
}

void CommandState::setBusy(bool on) {
    if (m_busy == on)
        return;
    m_busy = on;
    if (m_listener)
        m_listener->onBusyChanged(on);
}

} // namespace tarnel
