#pragma once

// The timer list and the timer record: pure calculations over plain data, tested without an application.
// Times are minutes of the local day (0..1439); `now` is always the caller's minute of the day.

#include <QString>
#include <vector>

namespace tarnel {

class StringTable;

inline constexpr int kMinutesPerDay = 1440;
inline constexpr int kMaxUserTimers = 256;
inline constexpr int kTimerCapacity = kMaxUserTimers + 1; // plus the IR/Messaging timer
inline constexpr int kMaxShownEvents = 24;
// The IR/Messaging timer is dropped when it lies further ahead than this.
inline constexpr int kIrTimerHorizon = 150;

// One event of a record: its code and, after the first ",", its file (trimmed).
struct TimerEvent {
    int code = 0;
    QString file;
    bool hasFile = false; // the segment had a ","
    bool operator==(const TimerEvent&) const = default;
};

// Event codes that carry a file: add file(s), add directory, add/load/save playlist, save/load preset,
// load/save timers.
bool EventTakesFile(int code);
// Codes of the group headings of the event list; never events.
bool IsEventHeading(int code);
// The event's shown name: "Volume: 30%" style for 65..77, else the name of the action or timer event.
QString EventName(const StringTable& strings, int code);

// The events of a record, all of them, in order: the segments after the first "=" (from the start when there
// is none), separated by "|".
std::vector<TimerEvent> ParseTimerEvents(const QString& record);
// The trimmed text before the first "=" (empty when there is none).
QString TimerDescription(const QString& record);

// The texts a timer is shown with.
struct TimerTexts {
    QString description; // the description, or the event names when it is empty
    QString files;       // the files of the events, joined by ", " (built only when the description is empty)
    bool valid = true;   // at least one event and every one of the first 24 well-formed
};
TimerTexts DescribeTimerRecord(const StringTable& strings, const QString& record, bool validate);
// "07:05"; 1440 minutes show as "24:00".
QString FormatTimerMinutes(int minutes);

// The list, kept ordered by remaining time so that entry 0 is the next timer due.
struct TimerList {
    std::vector<int> times;
    std::vector<QString> records;
    int irIndex = -1;  // the IR/Messaging timer, -1 for none
    int lastTimer = 0; // minute + 1 of the timer performed last or of the last minute-change re-sort

    int count() const { return static_cast<int>(times.size()); }
    bool empty() const { return times.empty(); }
    bool hasIrTimer() const { return irIndex >= 0; }
    // The most timers the list takes: 256, or 257 with the IR/Messaging timer among them.
    bool full() const { return count() >= (hasIrTimer() ? kTimerCapacity : kMaxUserTimers); }

    // 0..1440: minutes until timer `index` is due; 1440 right after it was performed in this minute.
    int remainingMinutes(int index, int now) const;
    // index -1 appends; otherwise sets the time (and, unless keepRecord, the record) of that entry. The entry
    // then moves towards the front while it is earlier than its predecessor. Returns where it stands.
    int putTimer(int index, int time, const QString& record, bool keepRecord);
    void deleteTimer(int index); // the IR/Messaging index follows (or becomes -1)
    // Drops an IR/Messaging timer more than 150 minutes away, then orders by remaining time (stable).
    void sortTimers(int now);
    // Keeps only the IR/Messaging timer (as entry 0) when asked to and it exists.
    void clearTimers(bool keepIr);
};

// The commands outside programs send for the IR/Messaging shutdown timer (message codes 510..518).
enum class IrTimerCommand { Remove = 510, Extend = 512, Shorten = 513, Set30 = 515, Set60, Set90, Set120 };
// Applies one command; `record` is the record of a newly created timer. The caller re-sorts afterwards.
void ApplyIrTimerCommand(TimerList& list, IrTimerCommand command, int now, const QString& record);

} // namespace tarnel

namespace tarnel {

// The timer settings dialog's checks on OK, in order: the number of the message that refuses the timer
// (no event 2743, "=" in the description 2741, less than two minutes from now 2742, the time of another
// timer 2744), or 0 when it may be stored. `editedIndex` is -1 for a new timer.
int TimerDialogRefusal(const TimerList& list, int editedIndex, int time, const QString& description,
                       int eventCount, int now);

// The lines of the list of available events, in the order the dialog offers them: group headings
// (code -1, with the number of their name) and events, each with its indent in blanks.
struct AvailableEvent {
    int code = -1;
    int nameId = 0;
    int indent = 0;
};
const std::vector<AvailableEvent>& AvailableTimerEvents();

} // namespace tarnel
