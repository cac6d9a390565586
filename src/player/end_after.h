#pragma once

#include "config/settings.h"
#include "player/playback_slot.h"

namespace tarnel {

// The End-after minutes of a song kind (trackers, sampled files, CD audio); zero or negative: off.
inline int EndAfterMinutes(const Settings& s, int kind) {
    switch (kind) {
    case kKindTracker:
        return s.EndTrackers;
    case kKindStream:
        return s.EndStreams;
    case kKindCdAudio:
        return s.EndCDAudio;
    default:
        return 0;
    }
}

} // namespace tarnel
