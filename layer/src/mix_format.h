#pragma once

#include <cstdint>

namespace tarnel::layer {

// Every song is converted to one format and every output takes it: float stereo at 48 kHz. PulseAudio and
// ALSA's plug layer convert further where a device needs it, so songs never depend on the open device.
inline constexpr int kMixRate = 48000;
inline constexpr int kMixChannels = 2;
// The output asks for audio in periods of 10 ms.
inline constexpr int kMixPeriodFrames = kMixRate / 100;

inline constexpr int64_t FramesToMs(int64_t frames) {
    return (frames * 1000 + kMixRate / 2) / kMixRate;
}
inline constexpr int64_t MsToFrames(int64_t ms) {
    return ms * kMixRate / 1000;
}

} // namespace tarnel::layer
