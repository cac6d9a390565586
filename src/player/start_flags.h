#pragma once

namespace tarnel {

// The song start's inputs as one flag word, so the playlist's stepping can hand them through unchanged.
enum StartFlag : int {
    kStartFadeOld = 1,   // fade the replaced song out (only with Fading on and more than two slots)
    kStartSilent = 2,    // start at level 0; the caller fades in itself
    kStartCrossfade = 4, // crossfade from the song that plays
    kStartForced = 8,    // the old song ends now; timing checks must not postpone the change
    kStartPaused = 16,   // start in the paused state
};

} // namespace tarnel
