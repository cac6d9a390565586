/*
 * Turns the player's state and the analyzer's band levels into the three lock-key lights. A state
 * value or override goes through LightsForOverride, and band levels go through SpectrumLightCount
 * and LightsForCount. ShowLights then writes the result through the port.
 */
#include "ui_model/keyboard_lights.h"

#include <algorithm>

namespace tarnel {

namespace {

// The bands that tell how loud a song is, and how much each counts: the treble carries less energy.
struct WeightedBand {
    int band;
    float factor;
};
constexpr std::array<WeightedBand, 8> kLevelBands{{
    {2, 1.5f},
    {4, 1.5f},
    {7, 1.25f},
    {11, 1.0f},
    {15, 1.5f},
    {19, 2.0f},
    {23, 2.5f},
    {27, 3.0f},
}};

// A light of a state value: 0 off, 1 on, 2 blinking with the phase.
bool LightOf(int code, bool phase) {
    return code == 1 || (code == 2 && phase);
}

} // namespace

int LightsStateValue(const LightsPlayerState& state) {
    if (!state.playing && state.playlistEmpty)
        return kLightsAlternating;
    // Paused while reading files gives 32 + 256 = 288.
    int value = !state.playing ? kLightsStopped : state.paused ? kLightsPaused : kLightsPlaying;
    if (state.deletingFiles)
        value += kLightsDeletingFiles;
    if (state.readingFiles)
        value += kLightsReadingFiles;
    return value;
}

LockLights LightsForOverride(int value, bool phase) {
    switch (value) {
    case kLightsNoOverride:
    case kLightsAllOff:
        return {};
    case kLightsAllOn:
        return {true, true, true};
    case kLightsAlternating:
        // Num burns in one phase, and Caps and Scroll burn in the other.
        return {!phase, phase, phase};
    default:
        // For 288, Caps reads 288 / 16 % 16 = 2 (blinking) and Scroll reads 288 / 256 = 1 (on).
        // Num stays off for every state value.
        return {false, LightOf(value / 16 % 16, phase), LightOf(value / 256, phase)};
    }
}

float SpectrumLightLevel(std::span<const float> bands) {
    float level = 0.0f;
    // Bands past the end of the span are skipped, so a short or empty span gives a lower level or
    // 0.
    for (const WeightedBand& b : kLevelBands)
        if (static_cast<std::size_t>(b.band) < bands.size())
            level = std::max(level, bands[static_cast<std::size_t>(b.band)] * b.factor);
    return level;
}

int SpectrumLightCount(std::span<const float> bands) {
    // A level of 0.2 at band 19 weighs 0.4; times 4 that is 1.6, which truncates to one light. Any
    // weighted level of 0.75 or more lights all three.
    return std::clamp(static_cast<int>(SpectrumLightLevel(bands) * 4.0f), 0, 3);
}

LockLights LightsForCount(int count) {
    return {count >= 1, count >= 2, count >= 3};
}

void ShowLights(KeyboardLightsPort& port, const LockLights& wanted) {
    const LockLights now = port.lights();
    if (now.num != wanted.num)
        port.setLight(LockKey::Num, wanted.num);
    if (now.caps != wanted.caps)
        port.setLight(LockKey::Caps, wanted.caps);
    if (now.scroll != wanted.scroll)
        port.setLight(LockKey::Scroll, wanted.scroll);
}

} // namespace tarnel
