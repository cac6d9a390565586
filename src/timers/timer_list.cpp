/*
 * Holds the pure timer logic: event-code tables, record parsing and the ordered TimerList. A
 * record is "description=code|code,file|…". ParseTimerEvents splits it, and DescribeTimerRecord
 * builds the shown texts and the validity flag from those events. TimerList keeps times and
 * records as parallel vectors, and every swap or erase also moves irIndex so it keeps pointing at
 * the IR/Messaging entry. putTimer and deleteTimer are the only edits ApplyIrTimerCommand uses,
 * and sortTimers restores the order by remaining time afterwards.
 */
#include "timers/timer_list.h"

#include "base/leading_integer.h"
#include "base/string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnel {

namespace {

constexpr std::array<int, 9> kFileEvents = {1, 2, 3, 6, 11, 79, 80, 105, 106};
constexpr std::array<int, 15> kHeadings = {0, 7, 15, 29, 34, 50, 64, 78, 83, 87, 93, 103, 111, 114, 129};
// Names of events that are not shown: the volume events use their "Volume: 30%" texts.
constexpr int kEventNames = 3700;
// The volume events 65..77 take their names from kVolumeEventNames + code, e.g. 65 → 3960; all
// others use kEventNames + code.
constexpr int kVolumeEventNames = 3895;
constexpr int kUnknownEvent = 3990;

int Mod(int value) {
    // C++ "%" keeps the dividend's sign, so -30 % 1440 is -30; adding a day and taking "%" again
    // gives 1410 for any int.
    return ((value % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
}

} // namespace

bool EventTakesFile(int code) {
    return std::find(kFileEvents.begin(), kFileEvents.end(), code) != kFileEvents.end();
}

bool IsEventHeading(int code) {
    return std::find(kHeadings.begin(), kHeadings.end(), code) != kHeadings.end();
}

QString EventName(const StringTable& strings, int code) {
    if (code < 1 || code > 299)
        return strings.text(kUnknownEvent);
    return strings.text(code >= 65 && code <= 77 ? kVolumeEventNames + code : kEventNames + code);
}

std::vector<TimerEvent> ParseTimerEvents(const QString& record) {
    std::vector<TimerEvent> events;
    const QStringView all(record);
    // With no "=", indexOf gives -1, and the segments start at 0.
    qsizetype start = record.indexOf(u'=') + 1;
    for (;;) {
        const qsizetype bar = record.indexOf(u'|', start);
        // Every segment yields an event, including empty ones, so "a||b" or a trailing "|" adds
        // events whose code comes from empty text.
        const QStringView segment = all.mid(start, bar < 0 ? -1 : bar - start);
        TimerEvent event;
        // Only the first comma splits the code from the file, so a file path may contain commas.
        if (const qsizetype comma = segment.indexOf(u','); comma >= 0) {
            event.code = LeadingInteger(segment.left(comma));
            event.file = segment.mid(comma + 1).trimmed().toString();
            event.hasFile = true;
        } else {
            event.code = LeadingInteger(segment);
        }
        events.push_back(std::move(event));
        if (bar < 0)
            break;
        start = bar + 1;
    }
    return events;
}

QString TimerDescription(const QString& record) {
    const qsizetype equals = record.indexOf(u'=');
    return equals < 0 ? QString() : record.left(equals).trimmed();
}

TimerTexts DescribeTimerRecord(const StringTable& strings, const QString& record, bool validate) {
    TimerTexts texts;
    texts.description = TimerDescription(record);
    // A described record that is not being validated is returned at once with valid = true; its
    // events are not parsed.
    if (!texts.description.isEmpty() && !validate)
        return texts;
    QString names;
    QString files;
    const std::vector<TimerEvent> events = ParseTimerEvents(record);
    // Events past the 24th are neither named nor checked.
    const std::size_t shown = std::min<std::size_t>(events.size(), kMaxShownEvents);
    for (std::size_t i = 0; i < shown; ++i) {
        const TimerEvent& e = events[i];
        if (e.code < 1 || e.code > 299) {
            names += QLatin1String("; ") + strings.text(kUnknownEvent);
            texts.valid = false;
        } else if (IsEventHeading(e.code)) {
            texts.valid = false;
        } else {
            names += QLatin1String("; ") + EventName(strings, e.code);
        }
        // A file is required exactly for the file-taking codes: a missing "," on code 1 or a stray
        // one on code 4 both invalidate the record.
        if (EventTakesFile(e.code) != e.hasFile) {
            texts.valid = false;
        } else if (e.hasFile) {
            files += QLatin1String(", ") + (e.file.isEmpty() ? strings.text(kUnknownEvent) : e.file);
            if (e.file.isEmpty())
                texts.valid = false;
        }
    }
    if (shown == 0)
        texts.valid = false;
    if (texts.description.isEmpty()) {
        // mid(2) strips the leading "; " or ", " separator of the first entry.
        texts.description = names.mid(2);
        texts.files = files.mid(2);
    }
    return texts;
}

QString FormatTimerMinutes(int minutes) {
    // 425 → "07:05"; 1440 → "24:00", since the hour is not wrapped.
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int TimerList::remainingMinutes(int index, int now) const {
    const int time = times[static_cast<std::size_t>(index)];
    const int r = Mod(time - now);
    // At the due minute r is 0. If this timer was just performed (lastTimer = time + 1), it
    // reports a full day instead, e.g. time 600, now 600, lastTimer 601 → 1440, so it sorts behind
    // the others.
    return r == 0 && time + 1 == lastTimer ? kMinutesPerDay : r;
}

// The entry is only ever moved toward the front, comparing raw minutes, not remaining time.
// Example: times {100, 300, 500}, index 2 set to 200 → it stops at index 1, which is returned.
int TimerList::putTimer(int index, int time, const QString& record, bool keepRecord) {
    if (index < 0) {
        times.push_back(time);
        records.push_back(record);
        index = count() - 1;
    } else {
        times[static_cast<std::size_t>(index)] = time;
        if (!keepRecord)
            records[static_cast<std::size_t>(index)] = record;
    }
    for (auto i = static_cast<std::size_t>(index); i > 0 && times[i] < times[i - 1]; --i, --index) {
        std::swap(times[i], times[i - 1]);
        std::swap(records[i], records[i - 1]);
        // irIndex follows whichever of the two swapped entries it marked.
        if (irIndex == static_cast<int>(i))
            irIndex = static_cast<int>(i - 1);
        else if (irIndex == static_cast<int>(i - 1))
            irIndex = static_cast<int>(i);
    }
    return index;
}

void TimerList::deleteTimer(int index) {
    // -1 and other out-of-range indexes are ignored, so deleteTimer(irIndex) with no IR/Messaging
    // timer does nothing.
    if (index < 0 || index >= count())
        return;
    times.erase(times.begin() + index);
    records.erase(records.begin() + index);
    if (irIndex == index)
        irIndex = -1;
    else if (irIndex > index)
        --irIndex;
}

void TimerList::sortTimers(int now) {
    // An IR/Messaging timer more than 150 minutes ahead is dropped before sorting, e.g. at now 600
    // one at 800 (200 ahead).
    if (hasIrTimer() && Mod(times[static_cast<std::size_t>(irIndex)] - now) > kIrTimerHorizon)
        deleteTimer(irIndex);
    // Selection sort: each position takes the first entry with the smallest remaining time. Ties
    // keep whichever comes first from that position on, and at most 257 entries keep the quadratic
    // cost small.
    for (int i = 0; i + 1 < count(); ++i) {
        int best = i;
        int bestRemaining = remainingMinutes(i, now);
        for (int j = i + 1; j < count(); ++j) {
            if (const int r = remainingMinutes(j, now); r < bestRemaining) {
                best = j;
                bestRemaining = r;
            }
        }
        if (best == i)
            continue;
        std::swap(times[static_cast<std::size_t>(i)], times[static_cast<std::size_t>(best)]);
        std::swap(records[static_cast<std::size_t>(i)], records[static_cast<std::size_t>(best)]);
        if (irIndex == i)
            irIndex = best;
        else if (irIndex == best)
            irIndex = i;
    }
}

void TimerList::clearTimers(bool keepIr) {
    if (keepIr && hasIrTimer()) {
        // Copied out first because assign replaces the very vectors these values come from.
        const int time = times[static_cast<std::size_t>(irIndex)];
        const QString record = records[static_cast<std::size_t>(irIndex)];
        times.assign(1, time);
        records.assign(1, record);
        irIndex = 0;
        return;
    }
    times.clear();
    records.clear();
    irIndex = -1;
}

void ApplyIrTimerCommand(TimerList& list, IrTimerCommand command, int now, const QString& record) {
    // An existing IR/Messaging timer only gets a new time, and keepRecord leaves its record as it
    // is. A missing one is appended with `record`. Either way irIndex takes the position that
    // putTimer returns.
    const auto setIn = [&](int minutes) {
        if (list.hasIrTimer())
            list.irIndex = list.putTimer(list.irIndex, Mod(now + minutes), QString(), true);
        else
            list.irIndex = list.putTimer(-1, Mod(now + minutes), record, false);
    };
    switch (command) {
    case IrTimerCommand::Remove:
        list.deleteTimer(list.irIndex);
        break;
    case IrTimerCommand::Extend:
        if (!list.hasIrTimer()) {
            setIn(30);
        } else {
            // The new distance is the remaining time plus 30, capped at 1410. Example: IR timer at
            // 600, now 560 → 70 → due at 630.
            const int r = std::min(Mod(list.times[static_cast<std::size_t>(list.irIndex)] - now + 30), 1410);
            setIn(r);
        }
        break;
    case IrTimerCommand::Shorten:
        if (list.hasIrTimer()) {
            if (const int r = Mod(list.times[static_cast<std::size_t>(list.irIndex)] - now - 30); r > 0)
                setIn(r);
            else
                list.deleteTimer(list.irIndex);
        }
        break;
    case IrTimerCommand::Set30:
    case IrTimerCommand::Set60:
    case IrTimerCommand::Set90:
    case IrTimerCommand::Set120:
        // Set30 = 515 → (515 - 514) × 30 = 30 minutes, up to Set120 = 518 → 120.
        setIn((static_cast<int>(command) - 514) * 30);
        break;
    }
}

} // namespace tarnel

namespace tarnel {

// The checks run in the documented order, and the first failure decides the result.
int TimerDialogRefusal(const TimerList& list, int editedIndex, int time, const QString& description,
                       int eventCount, int now) {
    if (eventCount == 0)
        return 2743;
    if (description.contains(u'='))
        return 2741;
    // Example at now 600: time 602 (2 ahead) and time 599 (1439 ahead, a minute back) are refused;
    // 603 is accepted.
    if (const int ahead = Mod(time - now); ahead <= 2 || ahead == kMinutesPerDay - 1)
        return 2742;
    // The edited entry is skipped, so keeping a timer's own time is not a clash.
    for (int i = 0; i < list.count(); ++i)
        if (i != editedIndex && list.times[static_cast<std::size_t>(i)] == time)
            return 2744;
    return 0;
}

const std::vector<AvailableEvent>& AvailableTimerEvents() {
    // Built once, on the first call; a function-local static is initialised thread-safely by the
    // language.
    static const std::vector<AvailableEvent> events = [] {
        std::vector<AvailableEvent> v;
        // Headings use code -1 and their own name id; events use kEventNames + code.
        const auto heading = [&v](int nameId, int indent) { v.push_back({-1, nameId, indent}); };
        const auto add = [&v](std::initializer_list<int> codes, int indent = 4) {
            for (int code : codes)
                v.push_back({code, kEventNames + code, indent});
        };
        heading(3700, 0);
        add({1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 200, 201, 202, 203});
        heading(3715, 0);
        add({16, 204, 205, 206, 20, 21, 22, 23, 24, 207, 208, 27, 28});
        heading(3734, 0);
        add({35, 36, 209, 39});
        heading(3750, 0);
        add({210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227});
        heading(3764, 4);
        // The volume events sit under an indented heading, so they get indent 8 instead of the
        // default 4.
        add({65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77}, 8);
        add({80, 81});
        heading(3783, 0);
        add({85, 88, 89, 90, 91, 105, 107, 109});
        return v;
    }();
    return events;
}

} // namespace tarnel
