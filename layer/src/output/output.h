#pragma once

#include "output/render_source.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarnel::layer {

// An open output device: pulls the mix from a RenderSource on a thread of its own, from start() to stop().
// One implementation per sound system (PulseAudio, ALSA, silent).
class Output {
public:
    virtual ~Output() = default;
    // Opens the device and starts pulling; false with `error` set when the device cannot be opened.
    virtual bool start(RenderSource& source, std::string& error) = 0;
    // Stops pulling and closes the device; the source is not touched afterwards.
    virtual void stop() = 0;
    // Throws away what the device holds and has not played yet, from device frame `from` on (at the earliest
    // what is audible now), and has the source render it again, so that a change (pause, seek, a new song) is
    // heard at once.
    virtual void flush(int64_t from) = 0;
    // Audio the device holds beyond what it has played, in mix frames: an upper bound when not known.
    virtual int64_t latencyFrames() const = 0;
    // For the diagnostic log and the engine's description text, e.g. "PulseAudio (sink testsink)".
    virtual std::string description() const = 0;
    // The device broke down while playing (the output keeps time without it).
    virtual bool failed() const { return false; }
};

} // namespace tarnel::layer
