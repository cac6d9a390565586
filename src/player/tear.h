#pragma once

#include <cstdint>

namespace tarnel {

// What happens when a tear's ramp (and the end delay after it) is over.
enum class TearType {
    Plain = 0,         // resume after suspend, restore of a saved position: nothing
    FadeOut = 1,       // stop with fade-out, shortened crossfade-out: release the slot, unload
    PauseFade = 2,     // pause with fade: pause the song
    RestartFade = 3,   // play while playing: restart the current song
    CrossfadeIn = 10,  // the new song of a crossfade: nothing
    CrossfadeOut = 11, // the old song of a crossfade: release the slot, unload
    FadeIn = 12,       // unpause with fade, random start position: nothing
};

inline bool IsFadeOut(TearType t) {
    return t == TearType::FadeOut || t == TearType::CrossfadeOut;
}

// One playback slot's volume ramp. Level 1 is full Volume.
struct Tear {
    float level = 0;
    float startLevel = 0;
    int target = 0;
    std::uint32_t start = 0; // tick stamp
    int delay = 0;
    int duration = 0; // 0: idle
    TearType type = TearType::Plain;

    bool active() const { return duration != 0; }
};

// How long a new tear lasts, its delay included: a crossfade-out always runs its full length, other ramps
// only the share of the level they still have to cover.
int TearDuration(TearType type, int delay, int length, int target, float startLevel);

// The audible level for ramp position x (0..1): a raised cosine, so that the loudness changes smoothly at
// both ends.
float RaisedCosine(double x);

// One step of a tear at `sinceStart` ms after its start.
struct TearStep {
    bool setVolume = false;
    int volume = 0;     // for voSSLayer_SetVolume, 0..255
    bool ended = false; // the ramp and the end delay are over: run the end action
};
TearStep AdvanceTear(Tear& tear, std::int64_t sinceStart, int endDelay, int fullVolume);

} // namespace tarnel
