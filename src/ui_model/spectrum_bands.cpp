/*
 * Turns the engine's per-band levels into analyzer bar heights with held, falling peak markers,
 * and maps a song's format figures to a colour. StepSpectrum runs once per frame on a SpectrumBars
 * the caller keeps from frame to frame; QualityColour keeps no state.
 */
#include "ui_model/spectrum_bands.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

namespace {

// Frames a new peak stays put before it starts to fall.
constexpr int kHoldFrames = 12;

} // namespace

float WeightedBand(float level, int band) {
    // Example: level 0.3 in band 2 gives 0.9; 0.5 in band 3 gives 2.0, clamped to 1; a negative
    // level gives 0.
    return std::clamp(level * static_cast<float>(band + 1), 0.0f, 1.0f);
}

void StepSpectrum(SpectrumBars& bars, std::span<const float> levels, int panelHeight, int markerThickness) {
    for (std::size_t i = 0; i < bars.height.size(); ++i) {
        // Bands the engine sent no level for read as silent, so a short span drops those bars to
        // zero.
        const float level = i < levels.size() ? WeightedBand(levels[i], static_cast<int>(i)) : 0.0f;
        // Truncates: 0.9 on a 100-pixel panel is 90.
        const int h = static_cast<int>(level * static_cast<float>(panelHeight));
        bars.height[i] = h;
        // A bar reaching or passing its peak lifts the marker and restarts the hold; otherwise the
        // hold counts down first, then the marker drops markerThickness a frame, never below 0.
        if (h >= bars.peak[i]) {
            bars.peak[i] = h;
            bars.hold[i] = kHoldFrames;
        } else if (bars.peak[i] > 0) {
            if (bars.hold[i] > 0)
                --bars.hold[i];
            else
                bars.peak[i] = std::max(0, bars.peak[i] - markerThickness);
        }
    }
}

unsigned QualityColour(int frequency, int bitrate, int channels, bool bonus, int factor) {
    // Example: 44100 Hz, 224000 bit/s, 2 channels, no bonus, factor 1 gives 1.0 × (√2 − 0.4) × 1.0
    // ≈ 1.01, which takes the first branch.
    const double q =
        factor * ((frequency / 22050.0 * 0.25 + 0.5) * (std::sqrt(static_cast<double>(channels)) - 0.4) *
                  bitrate / 224000.0 * (bonus ? 1.15 : 1.0));
    const auto round = [](double v) { return static_cast<long long>(std::llround(v)); };
    // q is cut into bands at 1, 0.75, 0.5, 0.25 and 0; at or above 1 it is plain green, at or
    // below 0 plain red, and the bands between blend the two.
    if (q >= 1)
        return 0x00A000;
    if (q >= 0.75)
        return static_cast<unsigned>((round(41943040 * (1 - q)) & 0xFF0000) | 0x00A000);
    if (q >= 0.5)
        return static_cast<unsigned>(((round(41943040 * (1 - q)) - 81920) & 0x00FF00) | 0xA00000);
    if (q >= 0.25)
        return static_cast<unsigned>(round(10486080 - 640 * q));
    if (q > 0)
        return static_cast<unsigned>((round(41943040 * q) & 0xFF0000) | 0x0000A0);
    return 0x0000A0;
}

} // namespace tarnel
