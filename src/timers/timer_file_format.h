#pragma once

// The lines of a timer settings file (.tpt): pure functions, shared by the import, the export and the fuzzer.

#include "timers/timer_list.h"

#include <QString>
#include <optional>
#include <vector>

namespace tarnel {

inline constexpr QLatin1StringView kTimerFileHeader("[TarnelTimerSettings110]");

struct TimerLine {
    int time = 0;
    QString record;
};

// One timer line: optional blanks, an optional sign, HH:MM, ",", the record (trimmed). A signed time is
// relative to `now` ("+" ahead, "-" back). Lines without "," or with a bad time give nothing.
std::optional<TimerLine> ParseTimerLine(const QString& line, int now);

// The file's lines after the header: a blank, HH:MM, ", ", the record; in list order, the IR/Messaging
// timer only when `withIrTimer`.
std::vector<QString> TimerFileLines(const TimerList& list, bool withIrTimer);

} // namespace tarnel
