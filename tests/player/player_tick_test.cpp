#include "app/tick.h"
#include "player/song_start.h"
#include "player/transport.h"
#include "playing_rig.h"
#include "playlist/next_song.h"
#include "playlist/playlist_reset.h"
#include "shell/session_state.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlayingRig;

struct EndingCase {
    const char* name;
    int repeatMode;
    int introMode;
    int endStreams;
    int songLength;
    std::int64_t runMs;
    const char* endLine; // nullptr: the song must still play at the end
    std::int64_t endsAtMs;
};

// Intro mode and the End-after minutes end a song only with repeat all or random, and only once their time
// has fully passed (the first tick after it).
TEST(PlayerTick, IntroModeAndEndAfterEndSongsOnTime) {
    const EndingCase cases[] = {
        {"intro 30 s, repeat all", 1, 30, -7, 180000, 40000, "Timer event: Ending song (IntroMode)", 31000},
        {"intro ignored in single repeat", 0, 30, 1, 180000, 70000, nullptr, 0},
        {"EndStreams -7 is off", 1, -30, -7, 600000, 430000, nullptr, 0},
        {"EndStreams 7", 1, -30, 7, 600000, 430000, "Timer event: Ending song (End song after ... mins)",
         421000},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayingRig r;
        r.app.settings.RepeatMode = c.repeatMode;
        r.app.settings.IntroMode = c.introMode;
        r.app.settings.EndStreams = c.endStreams;
        r.layer.defaultSongLength = c.songLength;
        ASSERT_TRUE(r.start(1));
        const std::int32_t first = r.current();
        const std::int64_t at = r.runUntil([&] { return r.current() != first; }, c.runMs);
        if (c.endLine == nullptr) {
            EXPECT_EQ(at, -1);
            EXPECT_EQ(r.logCount("Postprocessing song"), 0);
            continue;
        }
        EXPECT_EQ(at, c.endsAtMs);
        EXPECT_EQ(r.logCount(c.endLine), 1);
        EXPECT_EQ(r.app.playlist.currentSongPath, "/m/b.mp3");
        EXPECT_EQ(r.p.slot(r.p.previousSlot).tear.type, TearType::CrossfadeOut) << "the old song crossfades";
        EXPECT_EQ(r.layer.sounding().size(), 2U);
    }
}

// Repeat single loops the song inside the sound system, which never ends it by itself: once the playlist
// is cleared under it, the loop must be let go so the song's end ends playback.
TEST(PlayerTick, RepeatSingleStopsLoopingOnceThePlaylistIsEmpty) {
    PlayingRig r;
    r.app.settings.RepeatMode = 0;
    ASSERT_TRUE(r.start(1));
    const std::int32_t song = r.current();
    ASSERT_TRUE(r.layer.songs[song].loop);
    r.run(2000);
    EXPECT_TRUE(r.layer.songs[song].loop) << "the playlist still has songs";
    ClearPlaylist(r.app);
    r.run(1000);
    EXPECT_FALSE(r.layer.songs[song].loop);
}

TEST(PlayerTick, UnpausingRestartsTheIntroTime) {
    PlayingRig r;
    r.app.settings.IntroMode = 30;
    ASSERT_TRUE(r.start(1));
    const std::int32_t first = r.current();
    r.run(10000);
    TransportPauseToggle(r.app);
    r.run(20000);
    TransportPauseToggle(r.app);
    EXPECT_EQ(r.runUntil([&] { return r.current() != first; }, 40000), 31000);
}

// With CrossfadeTime 12 (row 10) the crossfade of a 3-minute song starts when 13.5 s < remaining <= 18.15 s.
TEST(PlayerTick, CrossfadeStartsInsideTheWindowOfTheRowInUse) {
    const struct {
        int remaining;
        bool crossfades;
    } cases[] = {{18151, false}, {18150, true}, {13501, true}, {13500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remaining);
        PlayingRig r;
        r.songsMove = false;
        ASSERT_TRUE(r.start(1));
        ASSERT_EQ(r.p.crossfadeIndexInUse, 10);
        const std::int32_t first = r.current();
        r.song(first).position = 180000 - c.remaining;
        r.run(1000);
        EXPECT_EQ(r.current() != first, c.crossfades);
    }

    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    const std::int32_t first = r.current();
    int remainingSeen = 0;
    const std::int64_t at = r.runUntil(
        [&] {
            remainingSeen = 180000 - r.song(first).position;
            return r.current() != first;
        },
        200000);
    EXPECT_EQ(at, 162000) << "the first tick with at most 18150 ms left";
    EXPECT_EQ(remainingSeen, 18000);
    EXPECT_EQ(r.p.slot(r.p.previousSlot).tear.type, TearType::CrossfadeOut);
}

// A tracker that jumps back to a pattern it played has looped: with repeat all the end of the song begins at
// once (positions in milliseconds: the crossfade runs; counted in patterns: the song start may re-time it).
TEST(PlayerTick, ATrackerThatLoopsBackEndsItsSong) {
    for (const int caps : {1 | 4, 1}) {
        SCOPED_TRACE(caps);
        PlayingRig r;
        r.capsQuery6 = caps;
        r.songsMove = false;
        const bool ms = (caps & 4) != 0;
        r.layer.songLengths[QStringLiteral("/m/d.mod")] = ms ? 180000 : 40;
        ASSERT_TRUE(r.start(4));
        const std::int32_t module = r.current();
        ASSERT_EQ(r.p.currentKind, kKindTracker);
        std::vector<int> patterns;
        for (int pattern = 0; pattern <= 20; ++pattern)
            patterns.push_back(pattern);
        patterns.push_back(3);
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            EXPECT_EQ(r.logCount("Postprocessing song"), 0) << "before pattern " << patterns[i];
            if (ms) {
                r.patternScript[module] = {patterns[i]};
                r.song(module).position += 1000;
            } else {
                r.song(module).position = patterns[i];
            }
            r.run(1000);
        }
        EXPECT_EQ(r.logCount("Postprocessing song"), 1) << "the repeat of pattern 3 ended the song";
        if (ms) {
            EXPECT_NE(r.current(), module);
            EXPECT_EQ(r.app.playlist.currentSongPath, "/m/a.mp3");
            EXPECT_EQ(r.p.slot(r.p.previousSlot).tear.type, TearType::CrossfadeOut);
        }
    }
}

// A next song too short to crossfade into is queued once; the current song then plays to its end and the
// queued one follows without a crossfade.
TEST(PlayerTick, AFailedCrossfadeLetsTheSongPlayToItsEnd) {
    PlayingRig r;
    r.layer.songLengths[QStringLiteral("/m/b.mp3")] = 10000;
    ASSERT_TRUE(r.start(1));
    const std::int32_t first = r.current();
    r.run(170000);
    EXPECT_EQ(r.current(), first);
    EXPECT_EQ(r.logCount("  new song too short to crossfade, playing after current song"), 1);
    EXPECT_TRUE(r.p.failedCrossfadeQueued);
    EXPECT_TRUE(r.app.playlist.next.queued());
    r.run(11000);
    EXPECT_NE(r.current(), first);
    EXPECT_EQ(r.app.playlist.currentSongPath, "/m/b.mp3");
    EXPECT_EQ(r.logCount("Postprocessing song"), 2);
    EXPECT_TRUE(r.song(first).unloaded || r.p.slot(r.p.previousSlot).tear.type == TearType::FadeOut);
    EXPECT_FALSE(r.p.current()->tear.active() && r.p.current()->tear.type == TearType::CrossfadeIn);
}

TEST(PlayerTick, AStalledSongEndsAfterASecondWithoutProgressButAPausedOneNever) {
    PlayingRig r;
    r.app.settings.EndSongMode = 0;
    ASSERT_TRUE(r.start(1));
    const std::int32_t first = r.current();
    TransportPauseToggle(r.app);
    r.run(10000);
    EXPECT_EQ(r.current(), first);
    TransportPauseToggle(r.app);
    r.run(5000);
    r.songsMove = false;
    EXPECT_EQ(r.runUntil([&] { return r.current() != first; }, 5000), 2000)
        << "the first tick sees no progress, the second more than 1000 ms without";
    EXPECT_EQ(r.app.playlist.currentSongPath, "/m/b.mp3");
}

TEST(PlayerTick, AnInternetStreamWithoutDataIsRestartedThenEnded) {
    PlayingRig r;
    r.songsMove = false;
    int restarts = 0;
    r.p.reconnectStream = [&] {
        ++restarts;
        r.p.lastProgress = TickStamp(r.clock); // a new connection starts counting again
        return restarts < 2;
    };
    r.p.playing = true;
    r.app.setBusy(true);
    ASSERT_TRUE(SongStart(r.app, RequestFromFlags(0, QStringLiteral("http://radio.example/live\nRadio"))));
    r.app.setBusy(false);
    ASSERT_TRUE(r.p.current()->isStream);
    r.run(8000);
    EXPECT_EQ(restarts, 0) << "8000 ms are allowed";
    r.run(1000);
    EXPECT_EQ(restarts, 1);
    r.run(9000);
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(r.logCount("Postprocessing song"), 1);
}

class ScriptedSession final : public SessionStatePort {
public:
    bool active() const override {
        ++asked;
        if (onAsked) {
            const std::function<void()> call = std::move(onAsked);
            onAsked = nullptr;
            call();
        }
        return isActive;
    }
    bool isActive = true;
    mutable int asked = 0;
    mutable std::function<void()> onAsked;
};

TEST(PlayerTick, LeavingTheSessionPausesAndComingBackResumes) {
    PlayingRig r;
    ScriptedSession session;
    r.app.session.port = &session;
    ASSERT_TRUE(r.start(1));
    session.isActive = false;
    r.run(1000);
    EXPECT_TRUE(r.p.paused);
    EXPECT_EQ(r.logCount("Leaving session"), 1);
    r.run(5000);
    session.isActive = true;
    r.run(1000);
    EXPECT_FALSE(r.p.paused);
    EXPECT_EQ(r.logCount("ReEntering session"), 1);

    // A song the user paused stays paused when the session comes back.
    TransportPauseToggle(r.app);
    session.isActive = false;
    r.run(1000);
    session.isActive = true;
    r.run(1000);
    EXPECT_TRUE(r.p.paused);
}

TEST(PlayerTick, AutoPlayTriesAgainEveryMinuteWhileStopped) {
    PlayingRig r;
    r.app.settings.AutoPlay = true;
    r.p.autoPlayArmed = true;
    r.run(59000);
    EXPECT_FALSE(r.p.songLoaded());
    r.run(2000);
    EXPECT_EQ(r.logCount("Timer event: Attempting automatic playback"), 1);
    EXPECT_TRUE(r.p.songLoaded());
    EXPECT_TRUE(r.p.playing);
}

TEST(PlayerTick, ADeferredQuitRunsAtTheFirstTickOutsideTheBusyState) {
    PlayingRig r;
    int quits = 0;
    // The session check is one of the tick's turns: it counts the turns given.
    ScriptedSession session;
    r.app.session.port = &session;
    r.app.shell.deferredQuit = [&] { ++quits; };
    r.app.setBusy(true);
    Tick(r.app);
    EXPECT_EQ(quits, 0);
    r.app.setBusy(false);
    Tick(r.app);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(session.asked, 0) << "the tick that quits does nothing else";
    Tick(r.app);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(session.asked, 1);

    // A tick that comes while one runs (a dialog pumping messages) returns at once.
    session.onAsked = [&] { Tick(r.app); };
    Tick(r.app);
    EXPECT_EQ(session.asked, 2);
}

} // namespace
} // namespace tarnel
