/*
 * Fills both crossfade tables row by row from the crossfade duration: the ms rows scale with the
 * seconds, the pattern rows take small counts that grow by one for each full ten seconds.
 */
#include "player/crossfade_tables.h"

#include <algorithm>

namespace tarnel {

CrossfadeTables BuildCrossfadeTables() {
    CrossfadeTables t;
    for (int r = 0; r < kCrossfadeRows; ++r) {
        // Example row 0: d 2000, fadeDelay 200, fadeLength 1800, minimumLength 12000, tooShort
        // 8600, windowLow 3500, windowHigh 6150.
        const int d = (r + 2) * 1000;
        CrossfadeRow& ms = t.ms[static_cast<std::size_t>(r)];
        ms.fadeDelay = d * 20 / 200;
        ms.fadeLength = d - ms.fadeDelay;
        ms.minimumLength = 3000 * r + 12000;
        ms.tooShort = 2 * ms.fadeLength + 5000;
        ms.windowLow = d + 1500;
        ms.windowHigh = 1200 * r + 6150;
        ms.minimumRemaining = ms.fadeLength;

        // Pattern-counting trackers: the ramps stay in milliseconds, the song lengths are in patterns.
        CrossfadeRow& pt = t.patterns[static_cast<std::size_t>(r)];
        // Integer division: 0 for rows 0..7 (2..9 s), 1 for rows 8..17, 2 for row 18 (20 s).
        const int tenths = (r + 2) / 10;
        pt.fadeDelay = ms.fadeDelay;
        pt.fadeLength = ms.fadeLength;
        pt.minimumLength = tenths + 10;
        pt.tooShort = tenths + 3;
        pt.windowLow = tenths + 2;
        pt.windowHigh = tenths + 3;
        pt.minimumRemaining = tenths + 2;
    }
    return t;
}

int CrossfadeIndexOf(int seconds) {
    // Out-of-range seconds are clamped first: 25 gives row 18, 1 gives row 0.
    return std::clamp(seconds, 2, 20) - 2;
}

} // namespace tarnel
