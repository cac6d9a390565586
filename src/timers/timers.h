#pragma once

// The timers' state for the whole run, and the ports through which they reach the screen and the power
// handling.

#include "timers/timer_list.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace tarnel {

// The Timers view and the timer settings dialog, as the core sees them.
class TimersScreenPort {
public:
    virtual ~TimersScreenPort() = default;
    virtual bool viewShown() const = 0;
    virtual void showView() = 0;
    // The list changed: the view re-reads it (already sorted), keeps its selection and updates its buttons.
    virtual void refillView() = 0;
    // While a timer is performed the view greys its menu bar and buttons.
    virtual void setViewBusy(bool busy) = 0;
    // The caption line shows the current time; called once a second while the view is shown.
    virtual void updateViewClock() = 0;
    // A timer-file import closes an open timer settings dialog without applying it.
    virtual void closeTimerDialog() = 0;
    // The timer indicator: shown or hidden, with its status text and tooltip.
    virtual void timerIndicatorChanged(bool active, const QString& status, const QString& tooltip) = 0;
};

// What a power event asks of the computer.
enum class PowerRequest { ShutDown = 200, Hibernate = 201, StandBy = 202, MonitorsOff = 203 };

struct Timers {
    TimerList list;
    bool busy = false;                // a timer's events are being performed: the list must not change
    bool dialogOpen = false;          // the settings dialog is open (or a Remove runs): the scheduler waits
    std::uint32_t indicatorStamp = 0; // tick stamp of the last indicator refresh, 0 never
    int sortedMinute = -1;            // the minute of the day the scheduler last ordered the list in
    QString folder;                   // the folder of the last timer file chosen in a requester
    // A "Load timers" event met a running timer: the file is imported once the timer has finished.
    QString deferredImport;
    // When each minute of the day was last performed (milliseconds since the epoch): a minute that repeats
    // because the clock went back is not performed twice.
    std::map<int, std::int64_t> performedAt;
    TimersScreenPort* screen = nullptr; // null: no view, no dialog (tests, start-up before the screen)
    // The power countdown; unset, the request is only logged.
    std::function<void(PowerRequest)> powerRequest;
    // Events 79 (save a preset there) and 80 (load and apply it); unset, the event is only logged.
    std::function<void(int code, const QString& path)> presetEvent;
};

} // namespace tarnel
