// LED mode on the real player with a scripted engine and a keyboard the test reads: the LED timer's steps
// (ten a second in the program) are run by hand.
#include "app/led_timer.h"
#include "app/shutdown.h"
#include "player/playing_rig.h"
#include "player/transport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string>

namespace tarnel {
namespace {

using test::FakeKeyboardLights;
using test::PlayingRig;

std::string Shown(const LockLights& l) {
    return std::string(l.num ? "N" : "-") + (l.caps ? "C" : "-") + (l.scroll ? "S" : "-");
}

class LedTimer : public ::testing::Test {
protected:
    LedTimer() {
        app.shell.switches.led = true;
        app.lights.port = &keyboard;
        app.sound.open = true;
        r.layer.queries[4] = 1; // the engine analyses
    }

    // Runs `steps` steps of the LED timer and returns what the keyboard showed after each, e.g. "-C- ---".
    std::string steps(int steps) {
        std::string shown;
        for (int i = 0; i < steps; ++i) {
            LedTimerStep(app);
            shown += (i > 0 ? " " : "") + Shown(keyboard.shown);
        }
        return shown;
    }
    // The program's start: the lights go on, and the state shows once the start-up phase has ended.
    void startUp() {
        app.shell.startupPhase = true;
        StartLedTimer(app);
        app.shell.startupPhase = false;
        app.setPlayerState(PlayerState::Stopped);
    }

    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication qapp{argc, argv}; // the LED timer is a real timer, only never run by an event loop here
    PlayingRig r;
    Application& app = r.app;
    FakeKeyboardLights keyboard;
};

TEST_F(LedTimer, StartsWithEveryLightOnAndShowsTheStateOnceTheProgramHasStarted) {
    keyboard.shown = {false, true, false};
    app.shell.startupPhase = true;
    StartLedTimer(app);
    EXPECT_TRUE(r.log().contains("Starting LED timer"));
    EXPECT_TRUE(r.log().contains("LED timer started"));
    EXPECT_TRUE(app.lights.timer != nullptr && app.lights.timer->isActive());
    EXPECT_EQ(Shown(keyboard.shown), "NCS");
    EXPECT_EQ(steps(3), "NCS NCS NCS") << "all on while the program starts";

    app.shell.startupPhase = false;
    app.setPlayerState(PlayerState::Stopped);
    EXPECT_EQ(Shown(keyboard.shown), "-C-") << "the state caption shows the state at once";
}

TEST_F(LedTimer, PlayingPausedStoppedAndAnEmptyPlaylistEachHaveTheirLights) {
    startUp();
    EXPECT_EQ(steps(2), "-C- -C-") << "stopped: Caps on";

    ASSERT_TRUE(r.start(1));
    r.run(500);
    EXPECT_EQ(steps(2), "--- ---") << "playing without the analyzer: all off";
    // Then the lights are the user's: a Caps Lock pressed now stays on.
    keyboard.shown.caps = true;
    EXPECT_EQ(steps(3), "-C- -C- -C-");

    TransportPauseToggle(app);
    r.run(2500);
    const std::string paused = steps(6);
    EXPECT_TRUE(paused == "-C- --- -C- --- -C- ---" || paused == "--- -C- --- -C- --- -C-")
        << "paused: Caps blinks, 100 ms on and 100 ms off: " << paused;

    TransportStop(app);
    r.run(2500);
    EXPECT_EQ(steps(2), "-C- -C-");

    app.playlist.rows.clear();
    const std::string empty = steps(4);
    EXPECT_TRUE(empty == "N-- -CS N-- -CS" || empty == "-CS N-- -CS N--")
        << "an empty playlist: Num against Caps and Scroll: " << empty;
}

TEST_F(LedTimer, ReadingAndDeletingFilesAddScrollLock) {
    startUp();
    app.setPlayerState(PlayerState::ReadingFiles);
    EXPECT_EQ(steps(2), "-CS -CS") << "stopped and reading: Caps and Scroll on";
    app.setPlayerState(PlayerState::DeletingFiles);
    const std::string deleting = steps(4);
    EXPECT_TRUE(deleting == "-CS -C- -CS -C-" || deleting == "-C- -CS -C- -CS")
        << "deleting: Scroll blinks beside Caps: " << deleting;
}

TEST_F(LedTimer, WhilePlayingTheLightsShowTheSongsLoudness) {
    app.shell.spectrumAtStart = true;
    startUp();
    EXPECT_TRUE(r.log().contains("Starting LED spectrum analyzer"));
    EXPECT_TRUE(r.log().contains("  LED Spectrum analyzer started"));
    EXPECT_EQ(r.layer.calls("SetSpectrum(1)"), 1);
    EXPECT_EQ(steps(1), "-C-") << "stopped: the state wins over the analyzer";

    ASSERT_TRUE(r.start(1));
    r.run(500);
    r.layer.spectrum.assign(32, 0.0f);
    r.layer.spectrum[2] = 0.3f; // a loud bass alone
    EXPECT_EQ(steps(2), "N-- N--");
    EXPECT_EQ(r.layer.spectrumHandle, r.current()) << "the bands of the song that plays";
    r.layer.spectrum[11] = 0.6f;
    EXPECT_EQ(steps(1), "NC-");
    r.layer.spectrum[27] = 0.3f;
    EXPECT_EQ(steps(1), "NCS");
    r.layer.spectrum.assign(32, 0.0f);
    EXPECT_EQ(steps(1), "---");

    // The spectrum command switches the analysis off: the lights go dark and stay the user's.
    r.layer.spectrum[27] = 0.3f;
    EXPECT_EQ(steps(1), "NCS");
    app.shell.spectrumAtStart = false;
    EXPECT_EQ(steps(1), "---");
    EXPECT_TRUE(r.log().contains("Stopping LED Spectrum analyzer"));
    EXPECT_TRUE(r.log().contains("  LED Spectrum analyzer stopped"));
    EXPECT_EQ(r.layer.calls("SetSpectrum(0)"), 1);
}

TEST_F(LedTimer, AllLightsBurnWhileTheSoundSystemRestartsOrIsClosed) {
    app.shell.spectrumAtStart = true;
    startUp();
    ASSERT_TRUE(r.start(1));
    r.run(500);
    EXPECT_EQ(steps(1), "---");

    app.setPlayerState(PlayerState::RestartingSoundSystem);
    EXPECT_EQ(Shown(keyboard.shown), "NCS") << "at once, not only at the next step";
    EXPECT_EQ(steps(2), "NCS NCS");
    EXPECT_EQ(r.layer.calls("SetSpectrum(0)"), 1) << "the analysis rests while the output is closed";
    app.sound.open = false; // closed and not reopened yet
    app.setPlayerState(PlayerState::Playing);
    EXPECT_EQ(steps(1), "NCS");

    app.sound.open = true;
    EXPECT_EQ(steps(1), "---");
    EXPECT_EQ(r.layer.calls("SetSpectrum(1)"), 2) << "and runs again with the output";

    // A new output device from the options: no restarting state is shown, the lights burn all the same.
    app.sound.restarting = true;
    EXPECT_EQ(steps(1), "NCS");
    app.sound.restarting = false;
    EXPECT_EQ(steps(1), "---");
}

TEST_F(LedTimer, TheQuitSwitchesEveryLightOffAndStopsTheTimer) {
    app.shell.spectrumAtStart = true;
    startUp();
    EXPECT_EQ(steps(1), "-C-");
    ShutDown(app);
    EXPECT_EQ(Shown(keyboard.shown), "---") << "not even the Caps Lock of the stopped state stays on";
    EXPECT_FALSE(app.lights.running);
    EXPECT_EQ(app.lights.timer, nullptr);
    EXPECT_EQ(r.layer.calls("SetSpectrum(0)"), 1);
    const QStringList log = r.log();
    EXPECT_LT(log.indexOf("Killing timers and virtual window"),
              log.indexOf("Stopping LED Spectrum analyzer"));
    keyboard.changes.clear();
    EXPECT_EQ(steps(2), "--- ---");
    EXPECT_TRUE(keyboard.changes.empty()) << "nothing touches the lights after the quit";
}

TEST_F(LedTimer, AStartUpThatGivesUpAfterThePlayerFormSwitchesTheLightsOffToo) {
    app.shell.startupPhase = true;
    StartLedTimer(app);
    ASSERT_EQ(Shown(keyboard.shown), "NCS");
    // The Failsave dialog's Quit: the start-up sets the quit flag and only the final tear-down runs.
    app.shell.quit = true;
    ShutDown(app);
    EXPECT_EQ(Shown(keyboard.shown), "---");
    EXPECT_FALSE(app.lights.running);
}

TEST_F(LedTimer, WithoutLightsOnThisSessionThePlayerRunsWithoutThem) {
    app.lights.port = nullptr;
    app.shell.spectrumAtStart = true;
    StartLedTimer(app);
    EXPECT_TRUE(r.log().contains("  Keyboard lights not available on this session"));
    EXPECT_FALSE(r.log().contains("LED timer started"));
    EXPECT_FALSE(app.lights.running);
    LedTimerStep(app);
    ApplyLedAnalyzer(app);
    EXPECT_EQ(r.layer.calls("SetSpectrum(1)"), 0) << "no analysis for lights nobody sees";
}

} // namespace
} // namespace tarnel
