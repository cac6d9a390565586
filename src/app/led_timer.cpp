/*
 * Drives the keyboard lock-key lights from a 100 ms precise timer. Each LedTimerStep flips the
 * blink phase, reads the spectrum into the bands while the analyzer runs and no state overrides
 * it, and then calls ShowLedState. ShowLedState first lets ApplyLedAnalyzer start or stop the
 * analysis. It then shows either the override pattern, blinking with the phase, or the band count,
 * or it turns the lights off once. The field running gates everything: it is set only once a timer
 * exists, so every other function returns early when the session has no lights.
 */
#include "app/led_timer.h"

#include "app/application.h"

namespace tarnel {

namespace {

constexpr int kLedIntervalMs = 100;

LightsPlayerState PlayerStateForLights(const Application& app) {
    const Player& p = app.player;
    const PlayerState state = app.shell.playerState;
    LightsPlayerState s;
    // Playing counts only with a song loaded. The reading state also covers an automatic refresh.
    s.playing = p.songLoaded() && p.playing;
    s.paused = p.paused;
    s.playlistEmpty = app.playlist.count() == 0;
    s.deletingFiles = state == PlayerState::DeletingFiles;
    s.readingFiles = state == PlayerState::ReadingFiles || app.autoRefresh.reading;
    return s;
}

// The sound system restarts (also without showing it, for a new output device) or its output is closed.
bool SoundSystemDown(const Application& app) {
    return !app.sound.open || app.sound.restarting ||
           app.shell.playerState == PlayerState::RestartingSoundSystem;
}

// All lights burn while the program starts and while the sound system is down.
int LightsOverride(const Application& app) {
    if (app.shell.startupPhase || SoundSystemDown(app))
        return kLightsAllOn;
    return LightsStateValue(PlayerStateForLights(app));
}

} // namespace

void StartLedTimer(Application& app) {
    KeyboardLightsState& lights = app.lights;
    app.log(QStringLiteral("Starting LED timer"));
    if (lights.port == nullptr) {
        app.log(QStringLiteral("  Keyboard lights not available on this session"));
        return;
    }
    // The lights start fully on, matching the start-up override until the first step.
    ShowLights(*lights.port, LightsForOverride(kLightsAllOn, false));
    lights.timer = std::make_unique<QTimer>();
    lights.timer->setTimerType(Qt::PreciseTimer);
    lights.timer->setInterval(kLedIntervalMs);
    QObject::connect(lights.timer.get(), &QTimer::timeout, [&app] { LedTimerStep(app); });
    lights.timer->start();
    lights.running = true;
    app.log(QStringLiteral("LED timer started"));
}

void LedTimerStep(Application& app) {
    KeyboardLightsState& lights = app.lights;
    if (!lights.running || app.shell.quit)
        return;
    lights.phase = !lights.phase;
    // The spectrum is read only when no state pattern would hide it.
    if (lights.analyzing && LightsOverride(app) == kLightsNoOverride) {
        const std::int32_t handle = app.player.currentHandle();
        // With no current handle, the bands are zeroed once. bandsCleared keeps that from
        // repeating on every step.
        if (handle != 0) {
            app.sound.layer.spectrum(std::span(lights.bands).first(kLightBands), handle);
            lights.bandsCleared = false;
        } else if (!lights.bandsCleared) {
            lights.bands.fill(0.0f);
            lights.bandsCleared = true;
        }
    }
    ShowLedState(app);
}

void ShowLedState(Application& app) {
    KeyboardLightsState& lights = app.lights;
    if (!lights.running)
        return;
    ApplyLedAnalyzer(app);
    const int value = LightsOverride(app);
    // changed remembers the last value, so the lights-off write below happens only on the step
    // where the override ends, not every 100 ms.
    const bool changed = value != lights.shownValue;
    lights.shownValue = value;
    if (value != kLightsNoOverride)
        ShowLights(*lights.port, LightsForOverride(value, lights.phase));
    else if (lights.analyzing)
        ShowLights(*lights.port, LightsForCount(SpectrumLightCount(lights.bands)));
    else if (changed)
        // Playing without the analyzer: the lights go off once and are the user's again.
        ShowLights(*lights.port, {});
}

void ApplyLedAnalyzer(Application& app) {
    KeyboardLightsState& lights = app.lights;
    const ShellState& shell = app.shell;
    // The analysis runs only while the timer runs, the spectrum was on at start and not disabled
    // by switch, the program is not quitting, the sound system is up, and the layer's query
    // answers non-zero.
    const bool wanted = lights.running && shell.spectrumAtStart && !shell.switches.noSpectrum &&
                        !shell.quit && !SoundSystemDown(app) && app.sound.layer.query(4) != 0;
    // When the wanted state equals the current one nothing happens, so the call on every step
    // costs little.
    if (wanted == lights.analyzing)
        return;
    if (wanted) {
        app.log(QStringLiteral("Starting LED spectrum analyzer"));
        app.sound.layer.setSpectrum(true);
        lights.analyzing = true;
        lights.bandsCleared = false;
        app.log(QStringLiteral("  LED Spectrum analyzer started"));
    } else {
        app.log(QStringLiteral("Stopping LED Spectrum analyzer"));
        app.sound.layer.setSpectrum(false);
        lights.analyzing = false;
        lights.bands.fill(0.0f);
        // The lights are cleared only when no override pattern will repaint them, or when the
        // timer has stopped.
        if (lights.port != nullptr && (!lights.running || LightsOverride(app) == kLightsNoOverride))
            ShowLights(*lights.port, {});
        app.log(QStringLiteral("  LED Spectrum analyzer stopped"));
    }
}

void StopLedTimer(Application& app) {
    KeyboardLightsState& lights = app.lights;
    if (!lights.running)
        return;
    // running is cleared before ApplyLedAnalyzer, so the analysis is found unwanted and is
    // stopped. The timer is destroyed first, so no step can follow.
    lights.running = false;
    lights.timer.reset();
    ApplyLedAnalyzer(app);
    ShowLights(*lights.port, {});
}

} // namespace tarnel
