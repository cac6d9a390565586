#pragma once

// LED mode (--led): the keyboard's lock-key lights show the song's loudness and the player's state in place
// of the analyzer panel, set ten times a second by the LED timer.

namespace tarnel {

class Application;

// The player form's "/LED" step: the lights go on and the LED timer starts. Where the session offers no
// lights this is logged once and the player runs without them (the analyzer keeps its panel).
void StartLedTimer(Application& app);

// The LED timer, every 100 ms: the blink phase turns, the analysis follows the spectrum setting, and the
// lights show the state, or without one the song's loudness.
void LedTimerStep(Application& app);

// The state caption changed: the lights show the new state at once.
void ShowLedState(Application& app);

// Starts or stops the engine's analysis for the lights as the spectrum setting and the sound system allow.
void ApplyLedAnalyzer(Application& app);

// The quit: the timer and the analysis stop and every light goes off (the user's Caps Lock included).
void StopLedTimer(Application& app);

} // namespace tarnel
