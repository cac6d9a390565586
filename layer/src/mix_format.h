#pragma once

#include <cstdint>

namespace tarnel::layer {

// Every song is converted to one format and every output takes it: float stereo at 44.1 kHz, the rate of CDs
// and of most music, so most songs are not converted at all. The sound server (or ALSA's plug layer) converts
// further where a device runs at another rate: it does so once for every program, and a server that can
// switch the device to the stream's rate need not convert at all. Songs never depend on the open device.
inline constexpr int kMixRate = 44100;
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
