/*
 * Drives the transport commands through a PlayingRig, which pairs a fake sound layer with a clock
 * that the tests move by hand, and checks song positions, recorded volume changes, log lines and
 * command marks. Each test starts a song with r.start, takes its handle from r.current, and then
 * moves time with r.run or r.clock.advance around the transport call under test. Volume ramps are
 * read through VolumesFrom, which filters the layer's recorded changes by handle and time so that
 * only the ramp caused by the command is seen.
 */
#include "player/transport.h"
#include "playing_rig.h"
#include "playlist/next_song.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlayingRig;

// The volumes song `h` was given from `fromMs` on.
std::vector<int> VolumesFrom(const test::FakeLayer& layer, std::int32_t h, std::int64_t fromMs) {
    std::vector<int> v;
    // Walks the changes in recorded order, so callers can check that a ramp only falls or only
    // rises; changes for other handles and those stamped before fromMs are left out.
    for (const auto& c : layer.volumeChanges)
        if (c.handle == h && c.ms >= fromMs)
            v.push_back(c.volume);
    return v;
}

// Play on a playing song does not restart at once. One second after the press the song has moved
// past 5000 ms and no restart is logged. By 2200 ms the two-second fade is over, the same handle
// restarts near zero, and the volume jumps back to 200.
TEST(Transport, PlayWhilePlayingFadesOutOverTwoSecondsAndRestarts) {
    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    const std::int32_t h = r.current();
    r.run(5000);
    // Taken before the press so VolumesFrom sees only the fade the press causes, not the ramp from
    // the song's start.
    const std::int64_t pressed = r.clock.steadyMs();
    TransportPlay(r.app);
    r.run(1000);
    EXPECT_EQ(r.logCount("Sound restarted"), 0);
    EXPECT_GT(r.song(h).position, 5000);
    r.run(1200);
    EXPECT_EQ(r.logCount("Sound restarted"), 1);
    EXPECT_EQ(r.current(), h) << "the same song, not reloaded";
    EXPECT_LT(r.song(h).position, 300);
    const std::vector<int> v = VolumesFrom(r.layer, h, pressed);
    ASSERT_GE(v.size(), 3U);
    // The last change is the jump back to full volume, so the one before it has to be the bottom
    // of the fade.
    EXPECT_EQ(v[v.size() - 2], 0) << "faded down to silence";
    EXPECT_EQ(v.back(), 200) << "and restarted at full volume";
    // end() - 1 leaves out that final jump to 200; with std::greater, is_sorted requires
    // everything before it to be non-increasing, which is a fade with no rise.
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end() - 1, std::greater<>()));
}

// The player's flags change at once (paused set, songStartTime -1), but the sound handle is only
// paused when the fade ends, somewhere between 1900 and 2200 ms. Unpausing resumes the handle at
// once and ramps it from 0 up to 200.
TEST(Transport, PauseFadesOutThenPausesAndUnpauseFadesIn) {
    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    const std::int32_t h = r.current();
    const std::int64_t pausedAt = r.clock.steadyMs();
    TransportPauseToggle(r.app);
    EXPECT_TRUE(r.p.paused);
    EXPECT_EQ(r.p.songStartTime, -1);
    r.run(1900);
    EXPECT_FALSE(r.song(h).paused) << "still fading";
    r.run(300);
    EXPECT_TRUE(r.song(h).paused);
    EXPECT_EQ(VolumesFrom(r.layer, h, pausedAt).back(), 0);
    EXPECT_EQ(r.logCount("Sound paused"), 1);

    r.run(200);
    const std::int64_t unpausedAt = r.clock.steadyMs();
    TransportPauseToggle(r.app);
    EXPECT_FALSE(r.p.paused);
    EXPECT_FALSE(r.song(h).paused);
    // songStartTime is set to the moment of the unpause, not carried over from before the pause.
    EXPECT_EQ(r.p.songStartTime, unpausedAt);
    r.run(2200);
    const std::vector<int> v = VolumesFrom(r.layer, h, unpausedAt);
    // At least ten steps are required, so the fade-in has to be gradual and not one jump.
    ASSERT_GE(v.size(), 10U);
    EXPECT_EQ(v.front(), 0) << "unpaused at silence";
    EXPECT_EQ(v.back(), 200);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_EQ(r.logCount("Sound unpaused"), 1);
}

// Each step is the length / 16, kept within 20 s and 180 s. For 240000, 240000 / 16 = 15000 is
// raised to 20000, so 100000 goes to 120000. For 3600000, 225000 is capped at 180000, so 100000
// goes to 280000 and 500000 back goes to 320000.
TEST(Transport, SeekStepsAreASixteenthOfTheSongWithinTwentySecondsAndThreeMinutes) {
    const struct {
        int length;
        int position;
        int direction;
        int target; // -1: no seek
    } cases[] = {
        {240000, 100000, +1, 120000},  // 4 minutes: 15 s would be the sixteenth, at least 20 s
        {3600000, 100000, +1, 280000}, // 60 minutes: 225 s would be the sixteenth, at most 180 s
        {3600000, 500000, -1, 320000}, //
        {240000, 10000, -1, 0},        // clamped at the start
        {240000, 230000, +1, -1},      // clamped to the end and then ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        SCOPED_TRACE(c.position);
        PlayingRig r;
        r.layer.defaultSongLength = c.length;
        ASSERT_TRUE(r.start(1));
        const std::int32_t h = r.current();
        // Puts the fake song straight at the case's position, so the step is taken from there.
        r.song(h).position = c.position;
        r.clock.advance(1000);
        // Cleared so that the log holds only what the seek itself calls.
        r.layer.callLog.clear();
        TransportSeek(r.app, c.direction);
        // -1 expects no call at all. 230000 + 20000 is clamped to the end at 240000, and that seek
        // is dropped instead of being sent.
        const std::vector<std::string> expected =
            c.target < 0 ? std::vector<std::string>{}
                         : std::vector<std::string>{"SeekSong(" + std::to_string(h) + "," +
                                                    std::to_string(c.target) + ")"};
        EXPECT_EQ(r.layer.callLog, expected);
    }

    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    r.clock.advance(1000);
    TransportSeek(r.app, +1);
    // The second seek comes 150 ms after the first and is dropped. The third comes 210 ms after
    // the accepted seek but only 60 ms after the dropped one, and it goes through, so the 200 ms
    // window counts from the last accepted seek.
    r.clock.advance(150);
    TransportSeek(r.app, +1);
    EXPECT_EQ(r.layer.calls("SeekSong"), 1) << "a second seek within 200 ms is dropped";
    r.clock.advance(60);
    TransportSeek(r.app, +1);
    EXPECT_EQ(r.layer.calls("SeekSong"), 2);
}

TEST(Transport, VolumeMovesTheRadioMarkAndGreysTheEnds) {
    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    const std::int32_t h = r.current();
    // At 200 the tooltip shows 78 %, which matches 200 of the 255 top (200 * 100 / 255 = 78.4),
    // while the checked radio item is the 70 % one.
    SetVolume(r.app, 200, true);
    EXPECT_TRUE(r.app.commands.isChecked(352)) << "200 is the 70 % item";
    EXPECT_EQ(r.p.volumeTooltip,
              "Volume: 78%\rTurn the mouse wheel with Shift or Ctrl held to change the volume");

    // From 250, one step up is capped at 255 and disables Volume up; a second step leaves the
    // volume at 255.
    SetVolume(r.app, 250, true);
    TransportVolumeUp(r.app);
    EXPECT_EQ(r.app.settings.Volume, 255);
    EXPECT_EQ(r.song(h).volume, 255);
    EXPECT_FALSE(r.app.commands.isEnabled(341)) << "Volume up";
    EXPECT_TRUE(r.app.commands.isChecked(355));
    TransportVolumeUp(r.app);
    EXPECT_EQ(r.app.settings.Volume, 255);

    // 5 gives 127, about half of 255; leaving the top enables Volume up again.
    TransportVolumePercent(r.app, 5);
    EXPECT_EQ(r.app.settings.Volume, 127);
    EXPECT_TRUE(r.app.commands.isEnabled(341));
    TransportVolumeMute(r.app);
    EXPECT_FALSE(r.app.commands.isEnabled(342)) << "Volume down";
    EXPECT_TRUE(r.app.commands.isChecked(345));
}

// Stop works in two presses when a song is queued. The first press only clears the queue and
// leaves playback going. The second stops and unloads the song, and the stop is logged once.
TEST(Transport, StopClearsAQueuedNextSongFirst) {
    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    SetNextSong(r.app, 3);
    TransportStop(r.app);
    EXPECT_FALSE(r.app.playlist.next.queued());
    EXPECT_TRUE(r.p.playing);
    EXPECT_TRUE(r.p.songLoaded());
    TransportStop(r.app);
    EXPECT_FALSE(r.p.playing);
    EXPECT_FALSE(r.p.songLoaded());
    EXPECT_EQ(r.logCount("Sound stopped"), 1);

    // Kiosk mode: stop only clears the queue.
    PlayingRig kiosk;
    // In kiosk mode, stop leaves the song loaded even with nothing queued.
    kiosk.app.shell.kiosk = true;
    ASSERT_TRUE(kiosk.start(1));
    TransportStop(kiosk.app);
    EXPECT_TRUE(kiosk.p.songLoaded());
}

// Each step changes a mode and then checks several things: the radio mark 110 + mode, commands 119
// and 322 being enabled only when the mode is not 0, the tooltip, and whether the tracker module
// loops. Looping is on only in mode 0.
TEST(Transport, RepeatAndIntroModesSetTheirMarksTooltipAndTrackerLooping) {
    PlayingRig r;
    // A non-zero IntroMode makes the repeat-all tooltip mention it until the third step toggles it
    // off.
    r.app.settings.IntroMode = 30;
    ASSERT_TRUE(r.start(4)); // a tracker module of class 0
    const std::int32_t h = r.current();
    const struct {
        void (*change)(Application&);
        int mode;
        const char* tooltip;
        bool looping;
    } steps[] = {
        {[](Application& a) { TransportSetRepeatMode(a, 0); }, 0, "single repeat (intromode ignored)", true},
        {TransportToggleRepeatMode, 1, "repeat all with intromode", false},
        {TransportToggleIntroMode, 1, "repeat all", false},
        {TransportToggleRepeatMode, 2, "random", false},
        {TransportToggleRepeatMode, 0, "single repeat", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.tooltip);
        s.change(r.app);
        EXPECT_EQ(r.app.settings.RepeatMode, s.mode);
        EXPECT_TRUE(r.app.commands.isChecked(110 + s.mode));
        EXPECT_EQ(r.app.commands.isEnabled(119), s.mode != 0);
        EXPECT_EQ(r.app.commands.isEnabled(322), s.mode != 0);
        EXPECT_EQ(r.p.playModeTooltip, QString("Play mode\r") + s.tooltip);
        EXPECT_EQ(r.song(h).loop, s.looping);
    }
    // With a song queued, mode 0 no longer loops the module, so it can end and give way to the
    // queued song.
    SetNextSong(r.app, 1);
    TransportSetRepeatMode(r.app, 0);
    EXPECT_FALSE(r.song(h).loop) << "a queued song ends the module";
}

// Suspending at 30 s stops playback and records that a resume is needed. Restart then reloads the
// same path at the saved position, logs that position, and fades back to 200 within about two
// seconds.
TEST(Transport, SuspendAndResumeContinueWhereTheSongWas) {
    PlayingRig r;
    ASSERT_TRUE(r.start(2));
    r.run(30000);
    const int position = r.song(r.current()).position;
    SuspendSong(r.app, 2000);
    EXPECT_FALSE(r.p.playing);
    EXPECT_TRUE(r.p.suspended.resumeNeeded);
    r.run(300);
    // 300 ms after the suspend, the layer has nothing sounding.
    EXPECT_TRUE(r.layer.sounding().empty());
    ResumeSong(r.app, ResumeMode::Restart);
    ASSERT_TRUE(r.p.songLoaded());
    EXPECT_EQ(r.app.playlist.currentSongPath, "/m/b.mp3");
    EXPECT_EQ(r.song(r.current()).position, position);
    EXPECT_TRUE(r.log().contains("  IsPosition: " + QString::number(position)));
    r.run(2200);
    EXPECT_EQ(r.song(r.current()).volume, 200) << "faded back in";

    // Stopped: nothing to resume.
    TransportStop(r.app);
    r.run(3000);
    // Suspending while stopped leaves nothing to resume, so Restart loads no song.
    SuspendSong(r.app, 0);
    ResumeSong(r.app, ResumeMode::Restart);
    EXPECT_FALSE(r.p.songLoaded());
}

} // namespace
} // namespace tarnel
