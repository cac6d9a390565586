// Feeds arbitrary bytes through the timer file reader: text decoding, the line rules and the record
// validation; then checks that what was read writes out and reads back to the same list.
#include "base/string_table.h"
#include "base/text_file.h"
#include "timers/timer_file_format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel;
    // The validation does not depend on the names' texts: no table needs loading.
    static const StringTable strings;
    const auto content =
        ReadTextBytes(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const int now = static_cast<int>(size % kMinutesPerDay);
    TimerList list;
    for (std::size_t i = 1; i < content.lines.size() && !list.full(); ++i) {
        const auto line = ParseTimerLine(content.lines[i], now);
        if (line && DescribeTimerRecord(strings, line->record, true).valid)
            list.putTimer(-1, line->time, line->record, false);
    }
    list.sortTimers(now);

    TimerList again;
    for (const QString& text : TimerFileLines(list, true)) {
        const auto line = ParseTimerLine(text, now);
        if (!line || !DescribeTimerRecord(strings, line->record, true).valid)
            __builtin_trap();
        again.putTimer(-1, line->time, line->record, false);
    }
    again.sortTimers(now);
    if (again.times != list.times || again.records != list.records)
        __builtin_trap();
    return 0;
}
