/*
 * Plans a random start point for a song in intro mode or with an end-after limit, and builds the
 * log lines that explain the choice. The offset is drawn only when the song is long enough for the
 * chosen crossfade row; otherwise it stays 0 and the song starts from its beginning.
 */
#include "player/random_start_position.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

RandomStartPlan PlanRandomStart(const CrossfadeTables& tables, int length, int settingIndex, bool introMode,
                                int reserveMs, const std::function<int(int)>& draw) {
    RandomStartPlan plan;
    auto line = [&](const char* label, qint64 value) {
        plan.log.append(QLatin1String(label) + QString::number(value));
    };
    plan.log.append(QStringLiteral("  Randomizer:        "));
    line("    Size:            ", length);
    line("    Required (CS 0): ", tables.ms[0].minimumLength);
    line(introMode ? "    IntroTime:       " : "    TrackerSkipper:  ", reserveMs);

    // The time left after the reserved time and one second: a 200000 ms song with a 30000 ms
    // reserve gives 169000.
    const qint64 span = qint64{length} - reserveMs - 1000;
    const CrossfadeRow& row =
        tables.ms[static_cast<std::size_t>(std::clamp(settingIndex, 0, kCrossfadeRows - 1))];
    if (row.minimumLength < span) {
        plan.log.append(QStringLiteral("    ok - still crossfade range"));
        line("    MaxPos           ", row.windowLow);
        line("    MinPos           ", row.windowHigh);
        const qint64 range = span - row.windowHigh;
        // The draw covers 92% of the range and is then shifted by 3%, so the offset lies between
        // 3% and 95% of it. A range of 159000 gives draw(146280) and an offset from 4770 to
        // 151050.
        const int r = draw(static_cast<int>(std::llround(range * 0.92)));
        plan.offset = static_cast<int>(std::llround(range * 0.03 + r));
        line("    CanSeekBetween   ", range);
        line("    DefMin=0+ Delay  ", 1000);
        line("    DefMax]]+ Delay  ", range + 1000);
        line("      When timeout   ", range + reserveMs + 1000);
        line("      MustNotExeed:  ", qint64{length} - row.windowHigh);
        plan.log.append(QStringLiteral("    Is: -----------> ") + QString::number(plan.offset) +
                        QStringLiteral(" /") + QString::number(range) + QStringLiteral(" - ") +
                        QString::number(length));
    }
    return plan;
}

} // namespace tarnel
