#pragma once

#include <cstdint>
#include <vector>

namespace tarnel {

// One bit per pattern of the tracker that plays: a pattern seen twice means the module has looped.
struct PatternHistory {
    int lastPattern = -1;
    std::vector<std::uint8_t> played;

    void reset(int patterns);
    // Marks `pattern` as played; true when it was marked before.
    bool markPlayed(int pattern);
};

} // namespace tarnel
