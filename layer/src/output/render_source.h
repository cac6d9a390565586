#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnel::layer {

// What an output pulls its audio from (the mixer). render() runs on the output's thread and must not block.
class RenderSource {
public:
    virtual ~RenderSource() = default;
    // Writes `frames` interleaved frames in the mix format; `latencyFrames` is how much the output holds
    // between this call and the loudspeaker.
    virtual void render(float* out, std::size_t frames, int64_t latencyFrames) = 0;
    // Takes back the last `frames` frames handed out (the output threw them away unplayed): the next render()
    // goes on from there. False when it cannot go back that far; nothing changed then. Only while no render()
    // runs.
    virtual bool rewind(int64_t frames) = 0;
    // Device frames rendered so far.
    virtual int64_t renderedFrames() const = 0;
    // The output's device failed (any thread).
    virtual void outputFailed() = 0;
};

} // namespace tarnel::layer
