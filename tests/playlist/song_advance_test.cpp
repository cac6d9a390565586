#include "playlist/next_song.h"
#include "playlist/song_advance.h"
#include "support/playlist_fakes.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

// /m (0), a b c (1..3), /n (4), d (5)
void FourSongs(PlaylistRig& rig) {
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3", "D0 /n", "1 /n/d.mp3"});
}

TEST(StepCurrent, StepsOverFolderRowsAndWraps) {
    struct Case {
        int from;
        int step;
        int repeatMode;
        int expected;
    };
    for (const Case c :
         {Case{1, 1, 1, 2}, Case{3, 1, 1, 5}, Case{5, 1, 1, 1}, Case{1, -1, 1, 5}, Case{5, -1, 0, 3}}) {
        PlaylistRig rig;
        FourSongs(rig);
        rig.app.settings.RepeatMode = c.repeatMode;
        rig.pl.curItem = c.from;
        StepCurrent(rig.app, c.step, false, true, 0x11);
        EXPECT_EQ(rig.player.started, std::vector<int>{c.expected})
            << "from " << c.from << " step " << c.step;
        EXPECT_EQ(rig.pl.curItem, c.expected);
        EXPECT_EQ(rig.player.flags.back(), 0x11);
    }
}

TEST(StepCurrent, MiniDiskRecordingStopsAfterTheLastRowUnlessTheUserAsks) {
    PlaylistRig rig;
    rig.rows({"1 /a.mp3", "1 /b.mp3"}); // row 0 a song, so the wrap lands on row 0
    rig.app.settings.RepeatMode = 1;
    rig.app.settings.EndSongMode = 2;
    rig.pl.curItem = 1;
    rig.player.playing = true;
    SetNextSong(rig.app, 1);
    StepCurrent(rig.app, 1, false, false, 0);
    EXPECT_TRUE(rig.player.started.empty());
    EXPECT_EQ(rig.player.stops, 1);
    EXPECT_EQ(rig.pl.curItem, 1) << "the last row stays current";
    EXPECT_FALSE(rig.pl.next.queued());

    StepCurrent(rig.app, 1, false, true, 0);
    EXPECT_EQ(rig.player.started, std::vector<int>{0}) << "the user's next still wraps";
}

TEST(StepCurrent, GivesUpAfterAboutThreeSecondsOfFailedStarts) {
    PlaylistRig rig;
    FourSongs(rig);
    rig.app.settings.RepeatMode = 1;
    rig.player.playable = [](int) { return false; };
    rig.player.msPerStart = 700;
    rig.player.playing = true;
    rig.pl.curItem = 1;
    SetNextSong(rig.app, 2);
    StepCurrent(rig.app, 1, false, false, 0);
    // 700 ms each: after the 5th attempt 3500 ms have passed; one more pass, then stop.
    EXPECT_EQ(rig.player.attempts, (std::vector<int>{2, 3, 5, 1, 2, 3}));
    EXPECT_EQ(rig.player.leftPlaying, 1);
    EXPECT_FALSE(rig.pl.next.queued());
}

TEST(StepCurrent, MoveOnlySelectsAndLocksDelete) {
    PlaylistRig rig;
    FourSongs(rig);
    rig.app.settings.RepeatMode = 1;
    rig.pl.curItem = 3;
    StepCurrent(rig.app, 1, true, true, 0);
    EXPECT_TRUE(rig.player.attempts.empty());
    EXPECT_EQ(rig.pl.curItem, 5);
    EXPECT_EQ(rig.view.selections, std::vector<int>{5});
    EXPECT_TRUE(rig.pl.deleteLock.locked(rig.shell.clock.steadyMs() + kFollowDeleteLockMs - 1));
    EXPECT_FALSE(rig.pl.deleteLock.locked(rig.shell.clock.steadyMs() + kFollowDeleteLockMs));

    rig.app.settings.FollowSong = false;
    StepCurrent(rig.app, 1, true, true, 0);
    EXPECT_EQ(rig.pl.curItem, 1);
    EXPECT_EQ(rig.view.selections.size(), 1u);
}

TEST(StepCurrent, EmptyPlaylistDoesNothing) {
    PlaylistRig rig;
    StepCurrent(rig.app, 1, false, true, 0);
    EXPECT_TRUE(rig.player.attempts.empty());
    EXPECT_EQ(rig.pl.curItem, 0);
}

TEST(PlayNextCommand, QueuedSongFirstEvenAfterRowsMoved) {
    PlaylistRig rig;
    FourSongs(rig);
    rig.app.settings.RepeatMode = 1;
    rig.pl.curItem = 1;
    SetNextSong(rig.app, 5);
    rig.pl.next.row = 2; // stale index: the path decides
    PlayNextCommand(rig.app, true, 1, 0);
    EXPECT_EQ(rig.player.started, std::vector<int>{5});
    EXPECT_FALSE(rig.pl.next.queued());

    SetNextSong(rig.app, 2);
    PlayNextCommand(rig.app, true, -1, 0);
    EXPECT_FALSE(rig.pl.next.queued()) << "previous drops the queue";
    EXPECT_EQ(rig.player.started.back(), 3);
}

TEST(PlayNextCommand, FailedQueuedStartRestoresAndSteps) {
    PlaylistRig rig;
    FourSongs(rig);
    rig.app.settings.RepeatMode = 1;
    rig.pl.curItem = 1;
    rig.pl.currentSongPath = QStringLiteral("/m/a.mp3");
    SetNextSong(rig.app, 5);
    rig.player.playable = [](int row) { return row != 5; };
    PlayNextCommand(rig.app, false, 1, 0);
    EXPECT_EQ(rig.player.attempts, (std::vector<int>{5, 2}));
    EXPECT_FALSE(rig.pl.next.queued());
}

TEST(PlayNextCommand, SingleRepeatPlaysTheCurrentSongAgainFoundByPath) {
    PlaylistRig rig;
    FourSongs(rig);
    rig.app.settings.RepeatMode = 0;
    rig.pl.curItem = 1;
    rig.pl.currentSongPath = QStringLiteral("/m/c.mp3"); // rows moved since it started
    PlayNextCommand(rig.app, false, 1, 0);
    EXPECT_EQ(rig.player.started, std::vector<int>{3});

    PlayNextCommand(rig.app, true, 1, 0);
    EXPECT_EQ(rig.player.started.back(), 5) << "the user's next steps on";
}

TEST(PlayNextCommand, RefusedWhileBusyOrReadingStopsStreamsAndRefreshesAnEmptyList) {
    PlaylistRig rig;
    FourSongs(rig);
    rig.app.shell.busy = true;
    PlayNextCommand(rig.app, true, 1, 0);
    rig.app.shell.busy = false;
    rig.autoRefresh.reading = true;
    PlayNextCommand(rig.app, true, 1, 0);
    EXPECT_TRUE(rig.player.attempts.empty());

    PlaylistRig empty;
    empty.autoRefresh.directories = true;
    empty.player.stream = true;
    PlayNextCommand(empty.app, true, 1, 0);
    EXPECT_EQ(empty.player.streamStops, 1);
    EXPECT_EQ(empty.autoRefresh.performed, 1);
}

} // namespace
} // namespace tarnel
