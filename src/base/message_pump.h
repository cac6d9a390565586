#pragma once

#include <functional>

namespace tarnel {

// A deferred work item: something the program posts to itself and runs later from the main loop.
using WorkItem = std::function<void()>;

// Pumping lets input, painting and timers through while a long operation runs, but never the program's
// own deferred work: that waits until control is back in the main loop.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    // Queue work for the main loop (first in, first out).
    virtual void postWork(WorkItem item) = 0;
    // Dispatch waiting events without waiting.
    virtual void pumpMessages() = 0;
    // Dispatch events for the given time, waiting for them (a pumped sleep).
    virtual void pumpMessagesFor(int ms) = 0;
    // Sleep without pumping.
    virtual void sleepMs(int ms) = 0;
    // Number of queued work items not yet run.
    virtual int pendingWork() const = 0;
    // Lets the main loop end once control returns to it.
    virtual void quitLoop() = 0;
};

} // namespace tarnel
