#pragma once

// The scheduler: the once-a-second check, performing a timer's events, the re-sort and the timer indicator.

#include <QString>

namespace tarnel {

class Application;

// Hour * 60 + minute of the local clock.
int MinuteOfDay(const Application& app);

// The scheduler step of the player tick: performs entry 0 when its minute has come, and re-sorts the list
// once the minute has changed.
void CheckTimers(Application& app);
// Performs every event of a record in order.
void ShouldDoTimer(Application& app, const QString& record);
void PerformTimerEvent(Application& app, int code, const QString& file);

// Drops a far IR/Messaging timer, re-sorts the list and refreshes the indicator.
void SortTimers(Application& app);
// After a change of the list: re-sorted, and the Timers view refilled when it is shown.
void RefreshTimers(Application& app);
void UpdateTimerIndicator(Application& app);
// Clear all timers: asks whether to keep the IR/Messaging timer when there is one.
void ClearAllTimers(Application& app);

// The text forms of timer `index`: a line of the Timers view (time, description, remaining time and files
// separated by tabs) and the indicator's status text.
QString TimerViewLine(const Application& app, int index);
QString TimerIndicatorText(const Application& app, int index);
// The IR/Messaging timer's record: its description, "=" and the Shutdown event.
QString IrTimerRecord(const Application& app);

} // namespace tarnel
