#include "player/pattern_history.h"

#include <algorithm>

namespace tarnel {

void PatternHistory::reset(int patterns) {
    lastPattern = -1;
    played.assign(static_cast<std::size_t>((std::max(patterns, 0) + 9) / 8 + 1), 0);
}

bool PatternHistory::markPlayed(int pattern) {
    if (pattern < 0)
        return false;
    const auto byte = static_cast<std::size_t>(pattern / 8);
    // A layer may report a pattern beyond the count it gave; the history grows rather than miss it.
    if (byte >= played.size())
        played.resize(byte + 1, 0);
    const auto bit = static_cast<std::uint8_t>(1U << (pattern % 8));
    const bool before = (played[byte] & bit) != 0;
    played[byte] |= bit;
    return before;
}

} // namespace tarnel
