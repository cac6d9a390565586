#pragma once

#include <QTimer>
#include <array>
#include <memory>
#include <span>

// With --led the analyzer drives the three lock-key lights instead of the window's panel, and the lights
// also show what the player does. These are the rules that choose the lights; app/led_timer.h runs them.

namespace tarnel {

// The three lights of the lock keys.
struct LockLights {
    bool num = false;
    bool caps = false;
    bool scroll = false;
    friend bool operator==(const LockLights&, const LockLights&) = default;
};

enum class LockKey { Num, Caps, Scroll };

// The keyboard's lights as the system lets the player read and set them.
class KeyboardLightsPort {
public:
    virtual ~KeyboardLightsPort() = default;
    // The lights as they are now.
    virtual LockLights lights() = 0;
    virtual void setLight(LockKey key, bool on) = 0;
};

// What the lights show in place of the analyzer: nothing (the analyzer), all off, all on, Num against Caps
// and Scroll in turns, or a state value (below 4 only these).
inline constexpr int kLightsNoOverride = 0;
inline constexpr int kLightsAllOff = 1;
inline constexpr int kLightsAllOn = 2;
inline constexpr int kLightsAlternating = 3;

// The state values: Caps Lock in bits 4..7 and Scroll Lock from bit 8, each 1 (on) or 2 (blinking).
inline constexpr int kLightsStopped = 16;
inline constexpr int kLightsPaused = 32;
inline constexpr int kLightsPlaying = 0;
inline constexpr int kLightsReadingFiles = 256;
inline constexpr int kLightsDeletingFiles = 512;

// The analyzer reads 32 bands into a buffer of 33.
inline constexpr int kLightBands = 32;
using LightBands = std::array<float, kLightBands + 1>;

// What the player does, as the lights tell it.
struct LightsPlayerState {
    bool playing = false; // a song is loaded and playback is wanted (also while paused)
    bool paused = false;
    bool playlistEmpty = false;
    bool deletingFiles = false;
    bool readingFiles = false;
};

// The state value: stopped Caps on, paused Caps blinking, playing nothing (the analyzer); reading files adds
// Scroll on, deleting files Scroll blinking. Stopped with an empty playlist blinks the lights in turns.
int LightsStateValue(const LightsPlayerState& state);

// The lights an override asks for in blink phase `phase` (which turns every 100 ms).
LockLights LightsForOverride(int value, bool phase);

// How loud the song is for the lights: the strongest of eight bands spread over the spectrum, the higher
// ones counted more, and of that level how many lights burn (0..3).
float SpectrumLightLevel(std::span<const float> bands);
int SpectrumLightCount(std::span<const float> bands);
// Num Lock from one light up, Caps Lock from two and Scroll Lock from three.
LockLights LightsForCount(int count);

// Sets `wanted` on the keyboard, touching only the lights that differ from what it shows now.
void ShowLights(KeyboardLightsPort& port, const LockLights& wanted);

// The LED mode of this run.
struct KeyboardLightsState {
    KeyboardLightsPort* port = nullptr; // null: this session offers no lights (or the screen has none)
    std::unique_ptr<QTimer> timer;      // the LED timer, from the player form until the quit
    bool running = false;
    bool analyzing = false; // the engine's analysis runs for the lights
    bool phase = false;
    int shownValue = -1; // the state value last shown; -1 before the first
    bool bandsCleared = false;
    LightBands bands{};
};

} // namespace tarnel
