#pragma once

#include <QMetaObject>
#include <QTimer>

namespace tarnel {

class Application;
class TickTimer;

// Runs the fade timer in the message loop, only while it has work. While a tear is active it steps every
// 100 ms from the moment it wakes; once every tear has ended it sleeps. Before the loop waits for the next
// event it checks what that event's handling changed: a tear that started wakes the timer, and a display that
// no longer shows the loudest slot's song (a start, stop or pause, a stream's new title) gets its step at
// once. A playing song without fades thus costs the program no wake-ups of its own. While it steps, a tick of
// `tick` that would come before the next step runs in the step's wake-up instead of waking the program alone.
class FadeTimerDriver {
public:
    explicit FadeTimerDriver(Application& app, TickTimer* tick = nullptr);
    ~FadeTimerDriver();
    FadeTimerDriver(const FadeTimerDriver&) = delete;
    FadeTimerDriver& operator=(const FadeTimerDriver&) = delete;

    // Whether the 100 ms steps are running.
    bool ticking() const { return m_timer.isActive(); }

private:
    void beforeWaiting();
    void step();

    Application& m_app;
    TickTimer* m_tick;
    QTimer m_timer;
    QMetaObject::Connection m_waiting;
    bool m_stepping = false;
};

} // namespace tarnel
