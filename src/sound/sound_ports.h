#pragma once

#include <cstdint>

namespace tarnel {

// What the sound system needs from the playback engine while it closes and reopens the output. The player
// implements it.
class SoundPlayerPort {
public:
    virtual ~SoundPlayerPort() = default;
    virtual bool exclusiveSongPlaying() const = 0; // a CD track or an exclusive tracker is playing
    virtual void suspendSong(int fadeMs) = 0;      // fade the current song out and remember it
    virtual void resumeSong() = 0;                 // start the suspended song again
    virtual void waitForExclusiveFades() = 0;      // CD and exclusive tracker fade-outs have ended
    virtual void waitForAllTears() = 0;            // every playback slot is free
    // The layer's end-of-song message for song `handle`, outside the busy state.
    virtual void songEnded(std::int32_t handle) = 0;
};

// The parts that follow a restart of the sound system: the analyzer stops and starts with the output, the
// priority is applied to the new output, the folder monitors rest meanwhile.
class SoundRestartPort {
public:
    virtual ~SoundRestartPort() = default;
    virtual void spectrum(bool on) = 0;
    virtual void applyPriority(int priority) = 0;
    virtual void autoRefreshMonitoring(bool paused) = 0;
};

} // namespace tarnel
