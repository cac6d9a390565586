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
};

} // namespace tarnel::layer
