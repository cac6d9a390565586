#pragma once

#include <array>

namespace tarnel {

// One crossfade duration's timings. The ramp columns are always milliseconds; the song-length columns are
// milliseconds, or patterns in the tables for trackers that count patterns.
struct CrossfadeRow {
    int fadeDelay = 0;        // the old song keeps full level this long
    int fadeLength = 0;       // ramp length of both songs
    int minimumLength = 0;    // a song must be longer to get this row
    int tooShort = 0;         // a new song below this never crossfades
    int windowLow = 0;        // crossfade trigger: remaining time lower bound
    int windowHigh = 0;       // crossfade trigger: remaining time upper bound
    int minimumRemaining = 0; // the old song must have more left to use this row
};

inline constexpr int kCrossfadeRows = 19; // crossfades of 2..20 s

using CrossfadeTable = std::array<CrossfadeRow, kCrossfadeRows>;

struct CrossfadeTables {
    CrossfadeTable ms;
    CrossfadeTable patterns;
};

// Built once at start-up; row r is the crossfade of (r + 2) seconds.
CrossfadeTables BuildCrossfadeTables();

// The row of a CrossfadeTime setting in seconds (2..20).
int CrossfadeIndexOf(int seconds);

} // namespace tarnel
