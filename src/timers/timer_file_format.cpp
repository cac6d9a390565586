/*
 * Turns timer-file lines into minutes of the day plus records and back, with no state of their
 * own. ParseTimerLine reads one imported line, and TimerFileLines writes the list in the same "
 * HH:MM, record" shape that it accepts.
 */
#include "timers/timer_file_format.h"

namespace tarnel {

namespace {

// Two ASCII digits, or -1.
int TwoDigits(QStringView text) {
    // isDigit also accepts digits of other scripts, so the extra "> u'9'" tests keep only ASCII
    // 0..9.
    if (text.size() != 2 || !text[0].isDigit() || !text[1].isDigit() || text[0].unicode() > u'9' ||
        text[1].unicode() > u'9')
        return -1;
    return (text[0].unicode() - u'0') * 10 + (text[1].unicode() - u'0');
}

} // namespace

std::optional<TimerLine> ParseTimerLine(const QString& line, int now) {
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    QStringView field = QStringView(line).left(comma).trimmed();
    // The sign is the first non-blank character of the whole line, and it must also open the time
    // field, so "+07:05, x" is relative while "+, 07:05" is rejected.
    const QChar sign = line.trimmed().isEmpty() ? QChar() : line.trimmed().front();
    const bool relative = sign == u'+' || sign == u'-';
    if (relative) {
        if (field.isEmpty() || field.front() != sign)
            return std::nullopt;
        field = field.mid(1).trimmed();
    }
    if (field.size() != 5 || field[2] != u':')
        return std::nullopt;
    const int hours = TwoDigits(field.left(2));
    const int minutes = TwoDigits(field.mid(3));
    if (hours < 0 || hours > 23 || minutes < 0 || minutes >= 60)
        return std::nullopt;
    const int offset = hours * 60 + minutes;
    TimerLine result;
    // Relative times wrap within the day: at now 1430 (23:50), "+00:20" gives 10 (00:10); at now
    // 30, "-01:00" gives (30 - 60 + 1440) % 1440 = 1410 (23:30).
    result.time = !relative      ? offset
                  : sign == u'+' ? (now + offset) % kMinutesPerDay
                                 : (now - offset + kMinutesPerDay) % kMinutesPerDay;
    // Everything after the first comma is the record, so the record may itself contain commas, and
    // it may be empty.
    result.record = line.mid(comma + 1).trimmed();
    return result;
}

std::vector<QString> TimerFileLines(const TimerList& list, bool withIrTimer) {
    std::vector<QString> lines;
    lines.reserve(static_cast<std::size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i) {
        if (i == list.irIndex && !withIrTimer)
            continue;
        lines.push_back(QLatin1Char(' ') + FormatTimerMinutes(list.times[static_cast<std::size_t>(i)]) +
                        QLatin1String(", ") + list.records[static_cast<std::size_t>(i)]);
    }
    return lines;
}

} // namespace tarnel
