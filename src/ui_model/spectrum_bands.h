#pragma once

#include <array>
#include <span>

namespace tarnel {

inline constexpr int kSpectrumBands = 32;

// The bars of the analyzer: heights in pixels and the falling peak markers.
struct SpectrumBars {
    std::array<int, kSpectrumBands> height{};
    std::array<int, kSpectrumBands> peak{};
    std::array<int, kSpectrumBands> hold{};
};

// Higher bands carry less energy: band i counts i + 1 times, capped at full height.
float WeightedBand(float level, int band);

// One frame of the analyzer: the new bar heights from the engine's levels (0..1) for a panel `panelHeight`
// high; a peak holds 12 frames (1.2 s) and then falls by `markerThickness` each frame.
void StepSpectrum(SpectrumBars& bars, std::span<const float> levels, int panelHeight, int markerThickness);

// The quality colour of a song's format picture as 0x00BBGGRR: green for a good file to red for a poor one.
unsigned QualityColour(int frequency, int bitrate, int channels, bool bonus, int factor);

} // namespace tarnel
