#pragma once

#include <QTimer>
#include <functional>

namespace tarnel {

// The timer of the once-a-second tick. A tick that falls due just before another wake-up of the program (a
// fade step) can be brought forward into that wake-up: it then runs in the same turn of the message loop, and
// the next second is counted from there, so during a crossfade the tick shares the fade timer's wake-ups
// instead of waking the program an eleventh time each second.
class TickTimer {
public:
    explicit TickTimer(std::function<void()> tick);
    TickTimer(const TickTimer&) = delete;
    TickTimer& operator=(const TickTimer&) = delete;

    // Ticks every second from now.
    void start();
    // Milliseconds until the next tick (0 when it is due), -1 while stopped.
    int msUntilNext() const;
    // Runs the tick in this turn of the loop, before it waits again, and counts the next second from now.
    // The tick runs from a timer event of its own, so the fade timer still steps while it pumps messages.
    void runInThisTurn();

private:
    std::function<void()> m_tick;
    QTimer m_period;
    QTimer m_now;
};

} // namespace tarnel
