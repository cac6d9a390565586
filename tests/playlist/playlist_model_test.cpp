/*
 * Tests the playlist model through the PlaylistRig fakes. The areas covered are capacity sizing
 * from memory, the row store's titles, flags and text reclaiming, lookups by path, and the
 * next-song mark and its redraws. Also covered are removal of the current song and of empty folder
 * rows, the view mirror check, the previous-songs history, near-full greying and reset. Rows are
 * given to rig.rows as a depth and a path, with a leading D for a folder row. rig.layout() reports
 * them in the same form with titles in place of paths.
 */
#include "playlist/compact_empty_nodes.h"
#include "playlist/music_file_types.h"
#include "playlist/near_full_state.h"
#include "playlist/next_song.h"
#include "playlist/playlist_capacity.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/previous_songs.h"
#include "playlist/remove_current_song.h"
#include "playlist/song_lookup.h"
#include "support/playlist_fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

TEST(PlaylistCapacity, FromPhysicalMemory) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    // For 1 GiB the formula gives 1073741824 / 256 / 14 = 299593 after integer division, and the
    // rest of this test sizes from that value.
    EXPECT_EQ(ComputePlaylistCapacity(1024 * MiB), 1024 * MiB / 256 / 14);
    // 100 MiB gives 29257 by the same formula, which is under the floor, so the floor is returned.
    EXPECT_EQ(ComputePlaylistCapacity(100 * MiB), kMinPlaylistCapacity);
    // 111 MiB gives 32475, still under the floor, while 112 MiB below divides to exactly 32768.
    EXPECT_EQ(ComputePlaylistCapacity(111 * MiB), kMinPlaylistCapacity);
    EXPECT_EQ(ComputePlaylistCapacity(112 * MiB), 32768);
    // 2^60 bytes would give far more rows than allowed, so the result is clamped to the ceiling.
    EXPECT_EQ(ComputePlaylistCapacity(std::uint64_t{1} << 60), kMaxPlaylistCapacity);

    Playlist pl;
    pl.setCapacity(ComputePlaylistCapacity(1024 * MiB), 1);
    EXPECT_EQ(pl.nearFullThreshold(), 277124); // 299593 x 0.925, rounded
    // There is one cursor byte per 16-row block: (299593 - 1) / 16 + 2 = 18726 entries, each a
    // position below 16 in a block's fixed order.
    EXPECT_EQ(pl.shuffle.cursor.size(), static_cast<std::size_t>((299593 - 1) / 16 + 2));
    for (std::uint8_t c : pl.shuffle.cursor)
        ASSERT_LT(c, 16);
}

TEST(PlaylistRows, TitlesDerivedFromTheStoredPath) {
    PlaylistRows rows;
    rows.setCapacity(10);
    rows.append(QStringLiteral("/m/Artist"), kDirectoryNode);
    rows.append(QStringLiteral("/m/Artist/Album"), 1 | kDirectoryNode);
    rows.append(QStringLiteral("/m/Artist/Album/01 Song.flac"), 2);
    rows.append(QStringLiteral("/"), 1 | kDirectoryNode);
    rows.append(QString(), kDirectoryNode, QStringLiteral("#27")); // a folder row read without its path
    // A depth-0 row's title is its whole path, while deeper rows show only the last path
    // component, as rows 1 and 2 show.
    EXPECT_EQ(rows.title(0), QStringLiteral("/m/Artist"));
    EXPECT_EQ(rows.title(1), QStringLiteral("Album"));
    EXPECT_EQ(rows.title(2), QStringLiteral("01 Song.flac"));
    // "/" has no last component to cut, so it is shown whole even at depth 1.
    EXPECT_EQ(rows.title(3), QStringLiteral("/"));
    // A row appended without a path takes the title passed to append and reports an empty path.
    EXPECT_EQ(rows.title(4), QStringLiteral("#27"));
    EXPECT_EQ(rows.path(4), QString());
    // Only row 2 is a song, and folder rows, with or without a path, are not counted.
    EXPECT_EQ(rows.songCount(), 1);
    EXPECT_EQ(rows.flags(1), 1 | kDirectoryNode);
}

TEST(PlaylistRows, StayCorrectThroughRemovalsAndTextCollection) {
    PlaylistRows rows;
    rows.setCapacity(200000);
    // With the 40-character pad each path is about 55 characters, so 100000 rows hold several
    // megabytes of text.
    const QString pad(40, QLatin1Char('x'));
    for (int i = 0; i < 100000; ++i)
        rows.append(QStringLiteral("/m/%1/%2.mp3").arg(pad).arg(i), 1);
    std::vector<int> odd;
    for (int i = 1; i < 100000; i += 2)
        odd.push_back(i);
    // Removing the odd rows leaves songs 0, 2, 4, and so on. removeAt(0) then drops song 0, so row
    // i holds song 2·(i+1) and truncate keeps songs 2 to 80000.
    rows.removeRows(odd);
    rows.removeAt(0);
    rows.truncate(40000);
    ASSERT_EQ(rows.count(), 40000);
    EXPECT_EQ(rows.songCount(), 40000);
    // The bound allows 60 two-byte characters per kept row, so the text of the 60000 removed rows
    // must have been given back.
    EXPECT_LT(rows.textBytes(), std::size_t{40000} * 60 * 2) << "dead text is given back";
    for (int i = 0; i < 40000; ++i)
        ASSERT_EQ(rows.path(i), QStringLiteral("/m/%1/%2.mp3").arg(pad).arg(2 * (i + 1))) << i;
    // largestCount keeps the peak row count, not the current one.
    EXPECT_EQ(rows.largestCount(), 100000);
    // Either the append with bit 15 set is refused, or the stored flags come back without that
    // bit.
    EXPECT_FALSE(rows.append(std::string_view("/late.mp3"), 1 | 0x8000) && rows.flags(40000) & 0x8000)
        << "bit 15 is never set";
}

TEST(FindSongByPath, CurrentRowFirstThenFirstMatchExactCase) {
    PlaylistRig rig;
    // Row 3 is a folder row with the same path as song b, and rows 1 and 4 share one path.
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "D0 /m/b.mp3", "1 /m/a.mp3", "1 /m/A.mp3"});
    rig.pl.curItem = 4;
    EXPECT_EQ(FindSongByPath(rig.pl, QStringLiteral("/m/a.mp3")), 4) << "the current row when it matches";
    rig.pl.curItem = 2;
    EXPECT_EQ(FindSongByPath(rig.pl, QStringLiteral("/m/a.mp3")), 1) << "else the first match";
    EXPECT_EQ(FindSongByPath(rig.pl, QStringLiteral("/m/A.mp3")), 5) << "paths are case-sensitive";
    EXPECT_EQ(FindSongByPath(rig.pl, QStringLiteral("/m/b.mp3")), 2) << "folder rows never match";
    EXPECT_EQ(FindSongByPath(rig.pl, QStringLiteral("/m/c.mp3")), 0);
    rig.pl.currentSongPath = QStringLiteral("/m/b.mp3");
    EXPECT_EQ(FindSongByPath(rig.pl), 2) << "no argument: the current song";
    rig.pl.curItem = 99;
    // With curItem past the end, a lookup that finds nothing leaves curItem at 0.
    FindSongByPath(rig.pl, QStringLiteral("/x"));
    EXPECT_EQ(rig.pl.curItem, 0);

    PlaylistRig empty;
    EXPECT_EQ(FindSongByPath(empty.pl, QStringLiteral("/m/a.mp3")), 0);
}

TEST(ResolveStoredIndex, Cases) {
    struct Case {
        int index;
        const char* path;
        bool found;
        int resolved;
    };
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3"});
    // The stored index is kept when its row has the path, and a mismatched or out-of-range index
    // falls back to a search. A negative index fails and resolves to 0, and a failed search leaves
    // the in-range index 2 as it was. Folder row 0 matches at its own stored index.
    for (const Case c :
         {Case{1, "/m/a.mp3", true, 1}, Case{1, "/m/b.mp3", true, 2}, Case{9, "/m/b.mp3", true, 2},
          Case{9, "/m/a.mp3", true, 1}, Case{-3, "/m/b.mp3", false, 0}, Case{2, "/m/B.mp3", false, 2},
          Case{0, "/m", true, 0}}) {
        int index = c.index;
        EXPECT_EQ(ResolveStoredIndex(rig.pl, index, QString::fromUtf8(c.path)), c.found) << c.index << c.path;
        EXPECT_EQ(index, c.resolved) << c.index << c.path;
    }
    PlaylistRig empty;
    int index = 5;
    EXPECT_FALSE(ResolveStoredIndex(empty.pl, index, QStringLiteral("/m/a.mp3")));
    // An empty playlist fails and resets the index to 0.
    EXPECT_EQ(index, 0);
}

TEST(NextSong, TheViewRedrawsTheRowsThatGainOrLoseTheMark) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3"});
    SetNextSong(rig.app, 2);
    EXPECT_EQ(rig.view.changedRows, std::vector<int>({2}));
    // Moving the mark from row 2 to row 3 redraws both the old and the new row.
    SetNextSong(rig.app, 3);
    EXPECT_EQ(rig.view.changedRows, std::vector<int>({2, 2, 3}));
    // Clearing redraws only row 3, the row that held the mark.
    ClearNextSong(rig.app);
    EXPECT_EQ(rig.view.changedRows, std::vector<int>({2, 2, 3, 3}));
}

TEST(CheckOldItems, FollowsTheCurrentAndNextSongsToTheirNewRows) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3"});
    rig.pl.curItem = 1;
    rig.pl.currentSongPath = QStringLiteral("/m/c.mp3");
    SetNextSong(rig.app, 2);
    rig.pl.next.path = QStringLiteral("/m/a.mp3");
    // Both curItem and the next row point at rows whose paths differ from the stored paths. Both
    // are moved to the rows holding those paths: c at row 3 and a at row 1.
    CheckOldItems(rig.app);
    EXPECT_EQ(rig.pl.curItem, 3);
    EXPECT_EQ(rig.pl.next.row, 1);
    EXPECT_TRUE(
        rig.shell.debugLines.join('\n').contains(QStringLiteral("CheckOldItems, PLCurItem moved (1 -> 3)")));
    EXPECT_TRUE(
        rig.shell.debugLines.join('\n').contains(QStringLiteral("CheckOldItems procedur (PLNext: 2 -> 1)")));

    rig.pl.next.path = QStringLiteral("/gone.mp3");
    CheckOldItems(rig.app);
    EXPECT_FALSE(rig.pl.next.queued()) << "a next song that is gone is dropped";
}

TEST(RemoveCurrentSong, KeepsTheNextSongAndDropsAnEmptiedFolder) {
    PlaylistRig rig;
    // Folder x holds one song and folder y holds two, so removing a leaves x empty.
    rig.rows({"D0 /m", "D1 /m/x", "2 /m/x/a.mp3", "D1 /m/y", "2 /m/y/b.mp3", "2 /m/y/c.mp3"});
    rig.pl.curItem = 2;
    rig.pl.currentSongPath = QStringLiteral("/m/x/a.mp3");
    SetNextSong(rig.app, 5);
    rig.pl.searchResults.rows = {2, 4, 5};
    rig.view.caret = 4;
    // Without hold, rows 1 and 2 go, so later rows shift up by 2. Next row 5 becomes 3, results
    // {2,4,5} lose 2 and become {2,3}, and caret 4 becomes 2.
    RemoveCurrentSong(rig.app, false);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 /m", "D1 y", "2 b.mp3", "2 c.mp3"}));
    EXPECT_EQ(rig.pl.rows.path(rig.pl.next.row), QStringLiteral("/m/y/c.mp3"));
    EXPECT_EQ(rig.pl.next.row, 3);
    EXPECT_EQ(rig.pl.searchResults.rows, (std::vector<int>{2, 3}));
    EXPECT_TRUE(rig.view.inSync(4));
    EXPECT_EQ(rig.pl.curItem, 1) << "next goes on with b, the song after the removed one";
    EXPECT_EQ(rig.view.caret, 2) << "the caret stays on its song";
}

TEST(RemoveCurrentSong, HoldPositionAndQueueOnTheRemovedRow) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3"});
    rig.pl.curItem = 2;
    rig.pl.currentSongPath = QStringLiteral("/m/b.mp3");
    // The next song is queued on the very row that is about to be removed.
    SetNextSong(rig.app, 2);
    RemoveCurrentSong(rig.app, true);
    EXPECT_EQ(rig.pl.rows.path(rig.pl.curItem), QStringLiteral("/m/c.mp3")) << "held: the row that followed";
    EXPECT_FALSE(rig.pl.next.queued());

    rig.pl.currentSongPath = QStringLiteral("/m/c.mp3");
    RemoveCurrentSong(rig.app, false);
    EXPECT_EQ(rig.pl.curItem, 1) << "not held: back one, so next continues after it";

    // While auto-refresh is reading, removal is refused with a warning and the playlist keeps its
    // two rows.
    rig.autoRefresh.reading = true;
    rig.pl.currentSongPath = QStringLiteral("/m/a.mp3");
    RemoveCurrentSong(rig.app, false);
    EXPECT_EQ(rig.pl.count(), 2);
    EXPECT_EQ(rig.shell.dialogs.asked, QStringList{"Warning: Error 24.23"});

    rig.autoRefresh.reading = false;
    rig.autoRefresh.directories = true;
    // Removing a, the last song, also drops the emptied /m folder row. With directory auto-refresh
    // on, the empty playlist is refreshed once.
    RemoveCurrentSong(rig.app, false);
    EXPECT_EQ(rig.pl.count(), 0);
    EXPECT_EQ(rig.autoRefresh.performed, 1) << "an emptied playlist is refreshed";
}

TEST(CompactEmptyNodes, NestedEmptyFoldersGoTheirParentsStay) {
    PlaylistRig rig;
    // Folders with no song anywhere below them go at every depth: /a with its chain, /d/e/f, /d/g
    // and /h. /d and /d/e stay because they hold songs.
    rig.rows({"D0 /a", "D1 /a/b", "D2 /a/b/c", "D0 /d", "1 /d/x.mp3", "D1 /d/e", "2 /d/e/y.mp3", "D2 /d/e/f",
              "D1 /d/g", "D0 /h"});
    rig.pl.curItem = 6;
    rig.pl.currentSongPath = QStringLiteral("/d/e/y.mp3");
    rig.view.caret = 9;
    CompactEmptyNodes(rig.app, false);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 /d", "1 x.mp3", "D1 e", "2 y.mp3"}));
    // Three removed rows lie above row 6, so curItem moves from 6 to 3.
    EXPECT_EQ(rig.pl.curItem, 3);
    EXPECT_TRUE(rig.view.inSync(4));
    // The caret sat on /h, which is removed, and it ends on row 3, the last row left.
    EXPECT_EQ(rig.view.caret, 3);
    EXPECT_TRUE(rig.shell.dialogs.asked.isEmpty());

    PlaylistRig silent;
    silent.rows({"D0 /a", "D0 /b", "1 /b/x.mp3"});
    // Passing true compacts the rows without any per-row remove calls reaching the view.
    CompactEmptyNodes(silent.app, true);
    EXPECT_EQ(silent.layout(), (QStringList{"D0 /b", "1 x.mp3"}));
    EXPECT_TRUE(silent.view.removeCalls.empty());
}

TEST(SyncCheck, ReportsABrokenMirror) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    EXPECT_TRUE(SyncCheck(rig.app));
    // Corrupting one mirrored value, and then dropping a mirrored row, each makes the check fail.
    rig.view.rowData[1] = 0;
    EXPECT_FALSE(SyncCheck(rig.app));
    rig.view.rowData.pop_back();
    EXPECT_FALSE(SyncCheck(rig.app));
    // Each failing check opened exactly one dialog.
    EXPECT_EQ(rig.shell.dialogs.asked.size(), 2);
    EXPECT_EQ(
        rig.shell.dialogs.asked[0],
        QStringLiteral("Warning: Playlist out of sync, please clear playlist; please report this error"));
    EXPECT_TRUE(rig.shell.debugLines.join('\n').contains(QStringLiteral("###### Playlist out of sync !!!!")));
}

TEST(NextSong, TooltipsCheckMarkAndTrackerLooping) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/Song One.mp3"});
    rig.player.tracker = true;
    // With tracker on, setting a next song rewrites all three tooltips to name it and checks
    // command 106.
    SetNextSong(rig.app, 1);
    EXPECT_EQ(rig.nextDisplay.tooltips, (QStringList{"Cancel next song\rnext song: Song One.mp3",
                                                     "Next song indicator\rnext song: Song One.mp3",
                                                     "End song\rnext song: Song One.mp3"}));
    EXPECT_TRUE(rig.app.commands.isChecked(106));
    rig.app.settings.RepeatMode = 0;
    ClearNextSong(rig.app);
    EXPECT_EQ(rig.nextDisplay.tooltips,
              (QStringList{"Stop", "Next song indicator\rno next song chosen", "End song"}));
    EXPECT_FALSE(rig.app.commands.isChecked(106));
    // The player's looping flag was set twice, false and then true, across the set and the clear
    // with RepeatMode 0.
    EXPECT_EQ(rig.player.looping, (std::vector<bool>{false, true}));
}

TEST(PreviousSongs, KeepsTheNewest1024WithoutRepeatingTheLast) {
    PlaylistRig rig;
    rig.shell.clock.setLocalNow(QDateTime(QDate(2024, 1, 2), QTime(7, 8, 9)));
    // 1030 distinct songs are each added twice, and the second call repeats the newest entry so it
    // adds nothing.
    for (int i = 0; i < 1030; ++i) {
        rig.pl.currentSongPath = QStringLiteral("/m/%1.mp3").arg(i);
        rig.pl.currentSongTitle = QStringLiteral("%1.mp3").arg(i);
        AddToPreviousSongs(rig.app);
        AddToPreviousSongs(rig.app);
    }
    ASSERT_EQ(rig.pl.previousSongs.size(), 1024u);
    // Only the newest 1024 of the 1030 survive, so songs 0 to 5 are dropped and song 6 is the
    // oldest.
    EXPECT_EQ(rig.pl.previousSongs.front().path, QStringLiteral("/m/6.mp3"));
    EXPECT_EQ(rig.pl.previousSongs.back().title, QStringLiteral("1029.mp3"));
    // The start time is the local clock formatted as hours, minutes and seconds.
    EXPECT_EQ(rig.pl.previousSongs.back().startTime, QStringLiteral("07:08:09"));
    // The history view saw six drops from the front and 1030 appends, the last at index 1023 once
    // the list was full.
    EXPECT_EQ(rig.previousView.dropped, 6);
    EXPECT_EQ(rig.previousView.appended.size(), 1030u);
    EXPECT_EQ(rig.previousView.appended.back(), 1023);
}

TEST(PreviousSongs, ActivatingSelectsOrBringsBackExistingSongs) {
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/a.mp3");
    const QString b = dir.path() + QStringLiteral("/b.mp3");
    for (const QString& p : {a, b}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const MusicFileTypes types({QStringLiteral("mp3")});
    PlaylistRig rig;
    rig.pl.previousSongs = {{a, "a.mp3", "10:00:00"},
                            {dir.path() + "/gone.mp3", "gone.mp3", "10:01:00"},
                            {b, "b.mp3", "10:02:00"}};
    // Index 1 points at a file that was never created.
    ActivatePreviousSong(rig.app, 1, types);
    EXPECT_EQ(rig.pl.count(), 0) << "a missing file does nothing";
    // Activating b while the playlist is empty loads a folder row and each history file that
    // exists, in history order, and selects b.
    ActivatePreviousSong(rig.app, 2, types);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 " + dir.path(), "1 a.mp3", "1 b.mp3"}))
        << "history order, existing files";
    EXPECT_EQ(rig.view.selections, std::vector<int>{2});
    // a is already in the playlist, so no row is added. The view scrolls and then selects row 1.
    ActivatePreviousSong(rig.app, 0, types);
    EXPECT_EQ(rig.pl.count(), 3);
    EXPECT_EQ(rig.view.scrolls, std::vector<int>{2});
    EXPECT_EQ(rig.view.selections.back(), 1);
}

TEST(NearFull, GreysTheAddCommandsAboveThreshold) {
    PlaylistRig rig(40); // threshold 37
    for (int i = 0; i < 37; ++i)
        rig.pl.rows.append(QStringLiteral("/m/%1").arg(i), 1);
    UpdateNearFullState(rig.app);
    // 37 rows sit exactly at the threshold, so the add commands stay enabled until the 38th row
    // below.
    EXPECT_TRUE(rig.app.commands.isEnabled(11));
    rig.pl.rows.append(QStringLiteral("/m/x"), 1);
    UpdateNearFullState(rig.app);
    for (int code : {10, 11, 12})
        EXPECT_FALSE(rig.app.commands.isEnabled(code)) << code;
    ClearPlaylist(rig.app);
    // Clearing the playlist drops it under the threshold and enables the commands again.
    EXPECT_TRUE(rig.app.commands.isEnabled(10));
    EXPECT_FALSE(rig.pl.nearFull);
}

TEST(ClearAndNewPlaylist, ResetTheModel) {
    PlaylistRig rig;
    rig.app.locations.basePath = QStringLiteral("/home/u/.config/tarnel/tarnel");
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3"});
    rig.pl.curItem = 2;
    SetNextSong(rig.app, 1);
    rig.pl.searchResults.rows = {1};
    ClearPlaylist(rig.app);
    EXPECT_EQ(rig.pl.count(), 0);
    EXPECT_EQ(rig.pl.curItem, 0);
    EXPECT_FALSE(rig.pl.next.queued());
    // Clearing marks the search results stale rather than emptying them, and NewPlaylist below
    // empties them.
    EXPECT_TRUE(rig.pl.searchResults.stale);
    EXPECT_EQ(rig.view.rowCount(), 0);
    EXPECT_EQ(rig.view.clears, 1);

    rig.pl.searchResults.rows = {1};
    NewPlaylist(rig.app);
    EXPECT_TRUE(rig.pl.searchResults.rows.empty());
    // The new file name is the base path with .m3u8 appended.
    EXPECT_EQ(rig.pl.file.fileName, QStringLiteral("/home/u/.config/tarnel/tarnel.m3u8"));
}

} // namespace
} // namespace tarnel
