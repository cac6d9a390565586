/*
 * Two QTimers call one tick: a repeating one-second period and a single-shot zero-delay timer that
 * runInThisTurn uses to bring the tick forward.
 */
#include "app/tick_timer.h"

#include <utility>

namespace tarnel {

namespace {

constexpr int kTickMs = 1000;

} // namespace

TickTimer::TickTimer(std::function<void()> tick) : m_tick(std::move(tick)) {
    m_now.setSingleShot(true);
    QObject::connect(&m_period, &QTimer::timeout, [this] { m_tick(); });
    QObject::connect(&m_now, &QTimer::timeout, [this] { m_tick(); });
}

void TickTimer::start() {
    m_period.start(kTickMs);
}

int TickTimer::msUntilNext() const {
    if (m_now.isActive())
        return 0;
    return m_period.isActive() ? m_period.remainingTime() : -1;
}

void TickTimer::runInThisTurn() {
    if (!m_period.isActive())
        return;
    // Restarting the period counts the next second from now, so the tick does not fire again
    // shortly after.
    m_period.start(kTickMs);
    m_now.start(0);
}

} // namespace tarnel
