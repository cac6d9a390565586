/*
 * Resets the pattern history for the current song and clears the tracker loop flag. The size is 0
 * unless a tracker plays and layer query 6 has bit value 1. With bit value 4 the size comes from
 * MusicGetPatterns; otherwise it is currentLength.
 */
#include "player/tracker_loop.h"

#include "app/application.h"

namespace tarnel {

void ResetPatternHistory(Application& app) {
    Player& p = app.player;
    const Layer& layer = app.sound.layer;
    const int caps = layer.query(6);
    int patterns = 0;
    if (p.currentKind == kKindTracker && (caps & 1) != 0) {
        const PlaybackSlot* s = p.current();
        if ((caps & 4) != 0)
            patterns =
                s != nullptr && layer.fn().MusicGetPatterns ? layer.fn().MusicGetPatterns(s->handle) : 0;
        else
            patterns = p.currentLength;
    }
    p.patternHistory.reset(patterns);
    p.trackerLoopFlag = false;
}

} // namespace tarnel
