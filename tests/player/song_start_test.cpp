/*
 * Runs the real player against a scripted layer with a fake clock and checks song starts,
 * crossfades, fades, the end-of-song modes, waiting for a free slot, resuming a stored song and
 * the shutdown fade. PlayerRig wires a FakeLayer, a PlaylistRig and PlayerConnections into one
 * Application with four slots and an 80 ms tear end delay, so starts reach the player through the
 * same song starter the playlist uses. Tests start rows through the rig, set song positions by
 * hand, step the fade timer with run, and then assert on the layer's songs and volume changes, the
 * debug log and the player's slots.
 */
#include "player/end_of_song.h"
#include "player/fade_timer.h"
#include "player/player_connections.h"
#include "player/shutdown_fade.h"
#include "player/song_start.h"
#include "player/start_flags.h"
#include "player/stop_playback.h"
#include "player/wait_for_room.h"
#include "playlist/next_song.h"
#include "playlist/song_advance.h"
#include "sound/file_type_lists.h"
#include "support/fake_layer.h"
#include "support/playlist_fakes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace tarnel {
namespace {

using test::FakeLayer;
using test::LogTexts;
using test::PlaylistRig;

// The real player on a scripted layer with four slots, a fake clock and the fades run by hand.
struct PlayerRig {
    // Declared first because members are destroyed in reverse order, so the layer is still alive
    // while the rig's application is torn down.
    FakeLayer layer; // outlives the application, which releases it
    PlaylistRig rig;
    Application& app = rig.app;
    // These references point into rig, which is declared above them and so is already constructed
    // when they bind.
    Player& p = rig.app.player;
    // The playlist's song start reaches the real player (the rig's playlist had a scripted one).
    PlayerConnections connections{app};

    // Unlike PlayingRig, this rig binds the layer's functions unchanged, and songs move only when
    // a test sets their position.
    PlayerRig() {
        layer.clock = &rig.shell.clock;
        // These layer texts match the two extension lists passed to BuildFileTypeLists below.
        layer.texts[16] = QStringLiteral("mp3,ogg");
        layer.texts[17] = QStringLiteral("mod,it");
        app.sound.layer.bind(layer.functions(), nullptr);
        app.sound.types = BuildFileTypeLists(QStringLiteral("mp3,ogg"), QStringLiteral("mod,it"), {}, true);
        app.sound.slotCount = 4;
        app.sound.tearEndDelayMs = 80;
        app.settings.RandomSeek = false;
        app.settings.RepeatMode = 1;
        app.settings.Volume = 200;
        // The player counts as playing from the start, so starts behave as they do during
        // playback; the restore test clears this flag itself.
        p.playing = true;
        // Row 0 is a folder, rows 1 to 3 are a, b and c, and rows 4 and 5 are two CD tracks; tests
        // start songs by these indexes.
        rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3", "1 /m/Track01.cda", "1 /m/Track02.cda"});
    }
    QStringList log() const { return LogTexts(rig.shell.debugLines); }
    // The flags are the kStart constants, for example kStartCrossfade or kStartFadeOld.
    bool start(int row, int flags) { return connections.songStarter().startSong(row, flags); }
    // Runs the fade timer for `ms` as the program does: a step every 100 ms while a tear runs, and one at
    // once when the displays fell behind.
    void run(int ms) {
        // Each 100 ms of fake time ends with at most one fade step, so a tear that ends after 2080
        // ms needs run(2200) to finish.
        for (int t = 0; t < ms; t += 100) {
            rig.shell.clock.advance(100);
            // A step also runs when only the displays are behind, so title updates never wait for
            // a tear.
            if (FadeTimerBusy(app) || DisplaysBehind(app))
                FadeTimerStep(app);
        }
    }
    std::int32_t handleOf(int slot) { return p.slot(slot).handle; }
    // Returns 0 when no slot is current.
    std::int32_t currentHandle() { return p.current() ? p.current()->handle : 0; }
    FakeLayer::Song& song(std::int32_t h) { return layer.songs[h]; }
};

// Checks one plain start from row 1: the full log sequence, the recorded song and the slot held
// back for the next song.
TEST(SongStart, StartsAPlaylistSongWithItsLogLinesAndRecordsIt) {
    PlayerRig r;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t h = r.currentHandle();
    ASSERT_NE(h, 0);
    EXPECT_EQ(r.song(h).path, "/m/a.mp3");
    EXPECT_EQ(r.song(h).kind, 2);
    EXPECT_EQ(r.song(h).volume, 200);
    EXPECT_EQ(r.song(h).flags, 3) << "non-blocking, exact length";
    EXPECT_EQ(r.log(),
              (QStringList{"Playitem: /m/a.mp3", "  initializing free tear...", "  loading...",
                           "  compensating tears for delay", "  blockstate: success / nonblocked",
                           "  load successfull", "  determing crossfade duration (songlength: 180000)",
                           "  starting playback...", "  adding to last played song list",
                           "  playback successfull", "  finished (short)"}));
    EXPECT_EQ(r.app.playlist.currentSongPath, "/m/a.mp3");
    ASSERT_EQ(r.app.playlist.previousSongs.size(), 1U);
    // The layer reports kind 2 for this file, and the player records it as kKindStream.
    EXPECT_EQ(r.p.currentKind, kKindStream);
    EXPECT_EQ(r.p.currentLength, 180000);
    EXPECT_EQ(r.p.slotsInUse, 2) << "the song and the slot reserved for the next";
    EXPECT_NE(r.p.nextSlot, r.p.currentSlot);
    EXPECT_EQ(r.p.crossfadeIndexInUse, 10);
    // startSong enters the busy state itself, so the state must be back to off afterwards.
    EXPECT_FALSE(r.app.shell.busy) << "the port leaves the busy state as it found it";
}

TEST(SongStart, RefusesOutsideTheBusyStateAndSkipsFolderRows) {
    PlayerRig r;
    r.app.playlist.curItem = 1;
    // Called directly without entering the busy state, SongStart refuses and asks the report
    // dialog instead of touching the layer.
    EXPECT_FALSE(SongStart(r.app, {}));
    EXPECT_EQ(r.rig.shell.dialogs.asked, QStringList{"please report me: Error 200510-2"});

    // Row 0 is the folder row: the start ends with only the closing log line, and the layer is
    // never called.
    EXPECT_FALSE(r.start(0, 0));
    EXPECT_EQ(r.log(), QStringList{"  finished (regular)"});
    EXPECT_TRUE(r.layer.callLog.empty());
}

TEST(SongStart, FailuresAreLoggedAndLeaveNothingLoaded) {
    PlayerRig r;
    r.layer.unloadable = QStringList{"/m/a.mp3"};
    EXPECT_FALSE(r.start(1, 0));
    EXPECT_TRUE(r.log().contains("  loading failed (/m/a.mp3)"));
    EXPECT_FALSE(r.p.songLoaded());

    // rows appends, so the extra track lands at row 6; its track id is refused before LoadSongW is
    // ever called.
    PlayerRig cd;
    cd.rig.rows({"1 /m/Track00.cda"});
    EXPECT_FALSE(cd.start(6, 0));
    EXPECT_TRUE(cd.log().contains("  invalid cd track id"));
    EXPECT_EQ(cd.layer.calls("LoadSongW"), 0);
}

TEST(SongStart, ANonBlockingLoadIsAskedAgainEvery200Ms) {
    PlayerRig r;
    // The layer answers "still loading" three times and then "done", so there are four
    // LoadSongFinished queries and three 200 ms waits, 600 ms in all.
    r.layer.loadStates = {0, 0, 0, 1};
    const std::int64_t before = r.rig.shell.clock.steadyMs();
    ASSERT_TRUE(r.start(1, 0));
    EXPECT_EQ(r.layer.calls("LoadSongFinished"), 4);
    EXPECT_EQ(r.rig.shell.clock.steadyMs() - before, 600);
    EXPECT_TRUE(r.log().contains("  blockstate: waiting..."));

    PlayerRig bad;
    // A -1 load state ends the wait as a post error and aborts the load once.
    bad.layer.loadStates = {0, -1};
    EXPECT_FALSE(bad.start(1, 0));
    EXPECT_TRUE(bad.log().contains("  blockstate: posterror"));
    EXPECT_EQ(bad.layer.calls("LoadSongAbort"), 1);
}

// Raised-cosine level of a ramp from `from` to `to` at t of `duration`.
double Curve(double from, double to, double t, double duration) {
    const double x = from + (to - from) * t / duration;
    return (1 - std::cos(std::numbers::pi * x)) / 2;
}

// With CrossfadeTime 2 on row 0, a has 4000 ms left at position 176000: b ramps in over 1800 ms,
// and a waits 200 ms and then ramps out over 2000 ms.
TEST(Crossfade, TwoSongsRampOnRaisedCosinesAndTheOldOneIsUnloaded) {
    PlayerRig r;
    r.app.settings.CrossfadeTime = 2;
    r.p.crossfadeIndexInUse = 0;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t oldHandle = r.currentHandle();
    const int oldSlot = r.p.currentSlot;
    r.song(oldHandle).position = 176000;
    r.layer.volumeChanges.clear();
    const std::int64_t t0 = r.rig.shell.clock.steadyMs();

    ASSERT_TRUE(r.start(2, kStartCrossfade));
    const std::int32_t newHandle = r.currentHandle();
    EXPECT_EQ(r.song(newHandle).volume, 0) << "the new song starts silent";
    EXPECT_EQ(r.song(newHandle).position, 1000) << "moved to its start position";
    EXPECT_EQ(r.p.slot(r.p.currentSlot).tear.type, TearType::CrossfadeIn);
    EXPECT_EQ(r.p.slot(r.p.currentSlot).tear.duration, 1800);
    EXPECT_EQ(r.p.slot(oldSlot).tear.type, TearType::CrossfadeOut);
    EXPECT_EQ(r.p.slot(oldSlot).tear.delay, 200);
    EXPECT_EQ(r.p.slot(oldSlot).tear.duration, 2000);
    EXPECT_EQ(r.p.slotsInUse, 3);
    // The old song is counted here while it fades and is uncounted once it unloads, as checked
    // below.
    EXPECT_EQ(r.p.pendingFadeOuts[0], 1);
    EXPECT_TRUE(r.log().contains("  initializing crossfade tear"));

    // 2400 ms covers a's 200 ms delay, its 2000 ms ramp and the 80 ms end delay, so a is unloaded
    // by the end.
    r.run(2400);
    for (const FakeLayer::VolumeChange& v : r.layer.volumeChanges) {
        const double t = static_cast<double>(v.ms - t0);
        // Only changes inside each ramp's window are compared; times count from t0, before the
        // crossfade start, and the old ramp's times are shifted by its 200 ms delay.
        if (v.handle == newHandle && t > 0 && t <= 1800) {
            EXPECT_EQ(v.volume, std::lround(Curve(0, 1, t, 1800) * 200)) << "new song at " << t;
        }
        if (v.handle == oldHandle && t > 200 && t <= 2200) {
            EXPECT_EQ(v.volume, std::lround(Curve(1, 0, t - 200, 2000) * 200)) << "old song at " << t;
        }
    }
    EXPECT_EQ(r.song(newHandle).volume, 200);
    EXPECT_TRUE(r.song(oldHandle).unloaded) << "after its ramp and the end delay";
    EXPECT_EQ(r.p.slotsInUse, 2);
    EXPECT_EQ(r.p.pendingFadeOuts[0], 0);
}

// Row 18 gives a 20 s crossfade; b is lengthened to 300000 ms so that it is long enough to be
// crossfaded into.
TEST(Crossfade, StoppingDuringALongCrossfadeCutsTheOldSongToTwoSeconds) {
    PlayerRig r;
    r.app.settings.CrossfadeTime = 20;
    r.p.crossfadeIndexInUse = 18;
    ASSERT_TRUE(r.start(1, 0));
    const int oldSlot = r.p.currentSlot;
    r.song(r.currentHandle()).position = 150000;
    r.layer.songLengths["/m/b.mp3"] = 300000;
    ASSERT_TRUE(r.start(2, kStartCrossfade));
    ASSERT_EQ(r.p.slot(oldSlot).tear.duration, 20000);
    r.run(3000);

    // A fading stop replaces the long crossfade-out with a plain fade-out that starts at once from
    // the level reached, so there is no jump.
    StopPlayback(r.app, true);
    const Tear& cut = r.p.slot(oldSlot).tear;
    EXPECT_EQ(cut.type, TearType::FadeOut);
    EXPECT_EQ(cut.delay, 0);
    EXPECT_EQ(cut.duration, 2000);
    EXPECT_FLOAT_EQ(cut.startLevel, cut.level);
    r.run(2200);
    // 2200 ms covers the 2000 ms fade and the 80 ms end delay.
    EXPECT_EQ(r.p.slotsInUse, 1) << "both songs gone, the reserved slot remains";
}

TEST(Fading, AFadeOutFromHalfLevelTakesOneSecond) {
    PlayerRig r;
    ASSERT_TRUE(r.start(1, 0));
    PlaybackSlot& s = r.p.slot(r.p.currentSlot);
    s.tear.level = 0.5F;
    const std::int32_t h = s.handle;
    StopPlayback(r.app, true);
    // The fade time scales with the level: 2000 ms times 0.5 gives 1000 ms.
    EXPECT_EQ(s.tear.duration, 1000);
    r.run(1000);
    // The ramp is over, but the 80 ms end delay still holds the song loaded until the next steps.
    EXPECT_FALSE(r.song(h).unloaded);
    r.run(200);
    EXPECT_TRUE(r.song(h).unloaded);
}

// With only two slots there is no free slot for a fade-out, so the old song is cut and the new one
// starts at full volume with no tears.
TEST(SongStart, WithTwoSlotsTheOldSongNeverFades) {
    PlayerRig r;
    r.app.sound.slotCount = 2;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    ASSERT_TRUE(r.start(2, kStartFadeOld | kStartCrossfade));
    EXPECT_TRUE(r.song(first).unloaded) << "unloaded at once";
    EXPECT_EQ(r.song(r.currentHandle()).volume, 200);
    EXPECT_TRUE(r.log().contains("!Stopped3"));
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(r.p.slot(i).tear.active());
}

TEST(SongStart, ASecondCdTrackIsQueuedAfterTheFirst) {
    PlayerRig r;
    ASSERT_TRUE(r.start(4, 0));
    EXPECT_EQ(r.song(r.currentHandle()).kind, 3);
    const std::int32_t first = r.currentHandle();
    // Two CD tracks cannot overlap, so the second one goes to the next-song queue while the first
    // keeps playing.
    ASSERT_TRUE(r.start(5, kStartCrossfade));
    EXPECT_EQ(r.currentHandle(), first);
    EXPECT_EQ(r.app.playlist.next.path, "/m/Track02.cda");
    EXPECT_TRUE(r.log().contains("  cannot crossfade from CD audio to CD audio, playing after current song"));

    // When the first ends, the queued track follows.
    r.app.playlist.curItem = 4;
    // curItem is set back to row 4, the first track's row, before the end is processed; the queued
    // track then replaces it.
    EndOfSongProcessing(r.app, {});
    EXPECT_EQ(r.song(r.currentHandle()).path, "/m/Track02.cda");
    EXPECT_TRUE(r.song(first).unloaded);
}

TEST(SongStart, ATooShortSongIsQueuedUnlessForced) {
    PlayerRig r;
    // At 10000 ms, b is too short to crossfade into, so its load is aborted once and it is queued
    // instead.
    r.layer.songLengths["/m/b.mp3"] = 10000;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    ASSERT_TRUE(r.start(2, kStartCrossfade));
    EXPECT_EQ(r.currentHandle(), first);
    EXPECT_EQ(r.app.playlist.next.path, "/m/b.mp3");
    EXPECT_TRUE(r.p.failedCrossfadeQueued);
    EXPECT_EQ(r.layer.calls("LoadSongAbort"), 1);

    ClearNextSong(r.app);
    // After the queue is cleared, kStartForced crossfades into b despite its length.
    ASSERT_TRUE(r.start(2, kStartCrossfade | kStartForced));
    EXPECT_NE(r.currentHandle(), first);
    EXPECT_EQ(r.p.slot(r.p.currentSlot).tear.duration, 1800) << "row 0";
}

TEST(SongStart, RandomStartPositionFadesIn) {
    PlayerRig r;
    r.app.settings.RandomSeek = true;
    r.app.settings.EndStreams = 5;
    r.layer.songLengths["/m/a.mp3"] = 20 * 60000;
    ASSERT_TRUE(r.start(1, 0));
    // 1200000 - 300000 - 1000 - 18150 = 880850, where 300000 is EndStreams 5 times 60000; the
    // position must lie between lround(26425.5) + 1000 = 27426 and lround(836807.5) + 1001 =
    // 837809.
    const int range = 20 * 60000 - 300000 - 1000 - 18150;
    const int pos = r.song(r.currentHandle()).position;
    EXPECT_GE(pos, std::lround(range * 0.03) + 1000);
    EXPECT_LE(pos, std::lround(range * 0.95) + 1001);
    EXPECT_EQ(r.p.slot(r.p.currentSlot).tear.type, TearType::FadeIn);
    EXPECT_TRUE(r.log().contains("  Randomizer:        "));
}

// Mode 0 with RepeatMode 0 restarts the same handle: one load in total, and the row stays 2.
TEST(EndOfSong, SingleRepeatRestartsWithoutReloading) {
    PlayerRig r;
    r.app.settings.EndSongMode = 0;
    r.app.settings.RepeatMode = 0;
    ASSERT_TRUE(r.start(2, 0));
    const std::int32_t h = r.currentHandle();
    EndOfSongProcessing(r.app, {});
    EXPECT_EQ(r.currentHandle(), h);
    EXPECT_EQ(r.layer.calls("LoadSongW"), 1);
    EXPECT_TRUE(r.log().contains("Sound restarted"));
    EXPECT_EQ(r.app.playlist.curItem, 2);
}

TEST(EndOfSong, ContinuousModeStartsTheNextSongAtOnce) {
    PlayerRig r;
    r.app.settings.EndSongMode = 0;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    const std::int64_t before = r.rig.shell.clock.steadyMs();
    // Mode 0 unloads a and starts b at full volume inside the same call, without advancing the
    // fake clock.
    EndOfSongProcessing(r.app, {});
    EXPECT_TRUE(r.song(first).unloaded);
    EXPECT_EQ(r.song(r.currentHandle()).path, "/m/b.mp3");
    EXPECT_EQ(r.song(r.currentHandle()).volume, 200);
    EXPECT_EQ(r.rig.shell.clock.steadyMs(), before) << "no waiting between the songs";
}

TEST(EndOfSong, CrossfadeModeCrossfadesIntoTheNextRow) {
    PlayerRig r;
    r.app.settings.EndSongMode = 1;
    r.app.settings.CrossfadeTime = 2;
    r.p.crossfadeIndexInUse = 0;
    ASSERT_TRUE(r.start(1, 0));
    const int oldSlot = r.p.currentSlot;
    // 3000 ms are left; the log is not cleared, so a's start lines come first and the end's lines
    // follow.
    r.song(r.currentHandle()).position = 177000;
    EndOfSongProcessing(r.app, {.crossfadeNow = true});
    EXPECT_EQ(r.song(r.currentHandle()).path, "/m/b.mp3");
    EXPECT_EQ(r.p.slot(oldSlot).tear.type, TearType::CrossfadeOut);
    EXPECT_EQ(r.log().first(), "Playitem: /m/a.mp3");
    EXPECT_TRUE(r.log().contains("Postprocessing song"));
}

TEST(EndOfSong, MiniDiskModeWaitsForTheFadeThenTwoAndAHalfSeconds) {
    PlayerRig r;
    r.app.settings.EndSongMode = 2;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    r.layer.volumeChanges.clear();
    EndOfSongProcessing(r.app, {.crossfadeNow = true});
    const auto& highlights = r.rig.shell.display.endSongHighlights;
    ASSERT_EQ(highlights.size(), 2U);
    // The gap between the two highlights is the 2000 ms fade, the 80 ms end delay and the 2500 ms
    // pause, plus at most 50 ms of polling slack.
    EXPECT_GE(highlights[1].second - highlights[0].second, 2000 + 80 + 2500);
    EXPECT_LE(highlights[1].second - highlights[0].second, 2000 + 80 + 2500 + 50);
    EXPECT_TRUE(r.song(first).unloaded);
    const std::int32_t next = r.currentHandle();
    EXPECT_EQ(r.song(next).path, "/m/b.mp3");
    EXPECT_EQ(r.song(next).volume, 200) << "started without fade";
    // b's volume is set no earlier than the second highlight, so it starts only after the pause.
    EXPECT_GE(r.layer.volumeChanges.back().ms, highlights[1].second);
}

TEST(EndOfSong, StopAfterEachSongSelectsTheNextRowAndStops) {
    PlayerRig r;
    r.app.settings.EndSongMode = 3;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    // Mode 3 moves the selection to row 2 and stops without loading anything new.
    EndOfSongProcessing(r.app, {});
    EXPECT_EQ(r.app.playlist.curItem, 2);
    EXPECT_FALSE(r.p.playing);
    EXPECT_FALSE(r.p.songLoaded());
    EXPECT_TRUE(r.song(first).unloaded);
    EXPECT_EQ(r.layer.calls("LoadSongW"), 1);

    // The End song command advances and plays instead.
    PlayerRig e;
    e.app.settings.EndSongMode = 3;
    ASSERT_TRUE(e.start(1, 0));
    // The End song command flag makes mode 3 advance and play b instead of stopping.
    EndOfSongProcessing(e.app, {.endCommand = true});
    EXPECT_EQ(e.song(e.currentHandle()).path, "/m/b.mp3");
}

TEST(WaitForRoom, AFullLayerCutsTheQuietestFadeOut) {
    PlayerRig r;
    // Three slots: a fading out, b playing, and one reserved.
    r.app.sound.slotCount = 3;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    StopPlayback(r.app, true);  // fading out over 2 s
    r.p.slot(r.p.nextSlot);     // reserved
    ASSERT_TRUE(r.start(2, 0)); // three slots: fading song, new song, reserved
    EXPECT_EQ(r.p.slotsInUse, 3);
    // After 1300 ms of a's 2000 ms fade from full level, about 700 level-ms remain, under the 750
    // that the cut needs.
    r.run(1300);
    EXPECT_FALSE(r.song(first).unloaded);
    // b fades out too, so every slot is taken; the first fade-out has less than 750 level-ms left.
    ASSERT_TRUE(r.start(3, kStartFadeOld));
    EXPECT_TRUE(r.song(first).unloaded);
    EXPECT_EQ(r.song(r.currentHandle()).path, "/m/c.mp3");
}

TEST(Playback, AStoredSongIsResumedThroughThePlaylistFilePort) {
    PlayerRig r;
    r.p.playing = false;
    PlaybackRestorePort& port = r.app.playbackRestore.port();
    // The port drives the player as a stored session is restored: set playing, start row 2, seek,
    // then fade in.
    port.setPlaying(true);
    ASSERT_TRUE(port.startSong(2, false, false));
    port.seek(42000);
    port.fadeIn(8000);
    EXPECT_EQ(r.song(r.currentHandle()).position, 42000);
    EXPECT_EQ(r.song(r.currentHandle()).volume, 0);
    // 8200 ms covers the 8000 ms fade-in with a margin of two steps.
    r.run(8200);
    EXPECT_EQ(r.song(r.currentHandle()).volume, 200);
    r.song(r.currentHandle()).position = 50000;
    // The snapshot reads the layer's current position, 50000, rather than the 42000 that was
    // sought.
    const PlaybackSnapshot snap = port.snapshot();
    EXPECT_EQ(snap.kind, PlaybackSnapshot::Kind::Song);
    EXPECT_EQ(snap.positionMs, 50000);
}

TEST(ShutDown, EverySlotFadesOutOverTwoSecondsBeforeTheLayerCloses) {
    PlayerRig r;
    r.app.settings.CrossfadeTime = 20;
    r.p.crossfadeIndexInUse = 18;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t first = r.currentHandle();
    r.song(first).position = 150000;
    r.layer.songLengths["/m/b.mp3"] = 300000;
    // The second start uses row 18's 20 s crossfade, as in the stop test above.
    ASSERT_TRUE(r.start(2, kStartCrossfade)); // a 20 s crossfade runs
    const std::int32_t second = r.currentHandle();
    r.run(1000);
    r.rig.shell.debugLines.clear();
    const std::int64_t before = r.rig.shell.clock.steadyMs();

    FadeOutForShutDown(r.app);
    EXPECT_EQ(r.log(),
              (QStringList{"Sound stopped", "PreTearResults: 3-2-0-0-0", "PostTearResults: 0-0-0-0-0"}));
    EXPECT_TRUE(r.song(first).unloaded);
    EXPECT_TRUE(r.song(second).unloaded);
    const std::int64_t took = r.rig.shell.clock.steadyMs() - before;
    // Both songs are cut to the 2000 ms shutdown fade; the bound allows the 80 ms end delay and 50
    // ms of slack.
    EXPECT_GE(took, 2000);
    EXPECT_LE(took, 2000 + 80 + 50);
}

TEST(ShutDown, ASlotThatNeverFreesDoesNotHoldTheEndForever) {
    PlayerRig r;
    ASSERT_TRUE(r.start(1, 0));
    const std::int32_t handle = r.currentHandle();
    // A slot counted as in use that no fade will ever free.
    ++r.p.slotsInUse;
    r.rig.shell.debugLines.clear();
    const std::int64_t before = r.rig.shell.clock.steadyMs();

    FadeOutForShutDown(r.app);
    // The wait gives up after about 5000 ms, as the timing checks below bound it, and the count is
    // then forced to zero.
    EXPECT_EQ(r.p.slotsInUse, 0);
    EXPECT_TRUE(r.song(handle).unloaded);
    EXPECT_TRUE(r.log().contains("PostTearResults: 0-0-0-0-0")) << r.log().join('\n').toStdString();
    const std::int64_t took = r.rig.shell.clock.steadyMs() - before;
    EXPECT_GE(took, 5000);
    EXPECT_LE(took, 5000 + 100);
}

} // namespace
} // namespace tarnel
