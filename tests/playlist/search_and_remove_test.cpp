/*
 * Tests quick-find searching and row removal. The search tests cover the term grammar, the result
 * limit, case folding and the delayed re-search of stale results. The other tests cover find-next
 * with wrap-around, jumping to the current or next song, removal of selected rows with their
 * subtrees, and removal of songs whose files are missing on disk.
 */
#include "playlist/next_song.h"
#include "playlist/playlist_search.h"
#include "playlist/removal_rows.h"
#include "playlist/remove_items.h"
#include "playlist/search_terms.h"
#include "support/playlist_fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

// Titles in row order of the search results (the results are sorted by title).
QStringList ResultTitles(Playlist& pl) {
    QStringList titles;
    for (int r : pl.searchResults.rows)
        titles.append(pl.rows.title(r));
    return titles;
}

TEST(QuickFind, TermGrammarTable) {
    struct Case {
        const char* text;
        int message; // 0: results
        QStringList titles;
    };
    // Terms are split on ';' and matched against titles ignoring case. Every '+' term must match,
    // no '-' term may match, and one plain term must match when any are given. Only '-' terms, or
    // more than 15 terms, give 2323; blank text gives 2324 and no hits give 2321. Empty signed
    // terms and spaces after a sign are ignored.
    const Case cases[] = {
        {"love; +live", 0, {"live love.mp3"}},
        {"+a; -b", 0, {"a live.mp3", "a.mp3"}}, // " " sorts before "."
        {"-b", 2323, {}},
        {"x; y", 0, {"x.mp3", "y.mp3"}},
        {"LIVE", 0, {"a live.mp3", "live love.mp3", "live.mp3"}},
        {"   ", 2324, {}},
        {"zzz", 2321, {}},
        {"+ ; - ;+   love", 0, {"live love.mp3", "love.mp3"}},
        {"q1;q2;q3;q4;q5;q6;q7;q8;q9;q10;q11;q12;q13;q14;x", 0, {"x.mp3"}},
        {"q1;q2;q3;q4;q5;q6;q7;q8;q9;q10;q11;q12;q13;q14;q15;x", 2323, {}},
    };
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/live love.mp3", "1 /m/love.mp3", "1 /m/live.mp3", "1 /m/a.mp3", "1 /m/a b.mp3",
              "1 /m/a live.mp3", "1 /m/x.mp3", "1 /m/y.mp3"});
    for (const Case& c : cases) {
        rig.pl.searchResults.text = QString::fromUtf8(c.text);
        RunSearch(rig.app);
        EXPECT_EQ(rig.pl.searchResults.message, c.message) << c.text;
        EXPECT_EQ(ResultTitles(rig.pl), c.titles) << c.text;
        EXPECT_FALSE(rig.pl.searchResults.stale);
    }
}

TEST(QuickFind, At2048ResultsListsThemAt2049TooMany) {
    for (int n : {2048, 2049}) {
        PlaylistRig rig;
        rig.rows({"D0 /m"});
        for (int i = 0; i < n; ++i)
            rig.pl.rows.append(QStringLiteral("/m/song %1.mp3").arg(i), 1);
        rig.pl.searchResults.text = QStringLiteral("song");
        RunSearch(rig.app);
        // 2048 results are listed, and one more gives 2322 with an empty result list.
        EXPECT_EQ(rig.pl.searchResults.message, n == 2048 ? 0 : 2322);
        EXPECT_EQ(rig.pl.searchResults.rows.size(), n == 2048 ? 2048u : 0u);
    }
}

TEST(QuickFind, FoldsCaseOutsideAsciiToo) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/ÄRGER.mp3", "1 /m/Straße.mp3"});
    rig.pl.searchResults.text = QStringLiteral("ärg");
    RunSearch(rig.app);
    // The lowercase ä term finds the uppercase Ä title.
    EXPECT_EQ(ResultTitles(rig.pl), QStringList{"ÄRGER.mp3"});

    // An ASCII term against ASCII and other titles in every case.
    rig.rows(
        {"D0 /n", "1 /n/ÄRGER Song.mp3", "1 /n/Straße SONG.mp3", "1 /n/plain sOnG.mp3", "1 /n/none.mp3"});
    rig.pl.searchResults.text = QStringLiteral("song; -straße");
    RunSearch(rig.app);
    // -straße drops the Straße SONG title. The other two match song in any case and come back in
    // title order.
    EXPECT_EQ(ResultTitles(rig.pl), (QStringList{"plain sOnG.mp3", "ÄRGER Song.mp3"}));
}

TEST(QuickFind, StaleResultsAreSearchedAgainAfterTheDelayButNotWhileBusy) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/one.mp3"});
    test::RecordingSearchView search;
    rig.pl.connect(&search);
    rig.pl.searchResults.text = QStringLiteral("one");
    // Marking the results stale starts the rest delay. CheckPendingSearch searches again only once
    // the delay has passed and the app is not busy.
    MarkResultsStale(rig.app);
    CheckPendingSearch(rig.app);
    EXPECT_TRUE(rig.pl.searchResults.stale) << "the text has not rested yet";
    rig.shell.clock.advance(1100);
    rig.app.setBusy(true);
    CheckPendingSearch(rig.app);
    EXPECT_TRUE(rig.pl.searchResults.stale);
    rig.app.setBusy(false);
    CheckPendingSearch(rig.app);
    EXPECT_FALSE(rig.pl.searchResults.stale);
    EXPECT_EQ(rig.pl.searchResults.rows, std::vector<int>{1});
}

TEST(FindNext, WrapsAroundAndFindsTheCaretRowLast) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/Target.mp3", "1 /m/b.mp3"});
    rig.pl.find.text = QStringLiteral("TARGET");
    rig.view.caret = 2;
    // The search starts after the caret and wraps around, so the caret row is the last one
    // checked.
    EXPECT_TRUE(FindNextMatch(rig.app)) << "only the caret row holds it: found after a full circle";
    EXPECT_EQ(rig.view.caret, 2);
    rig.pl.find.text = QStringLiteral("a.mp3");
    // Searching up from row 2 finds a.mp3 at row 1.
    rig.pl.find.down = false;
    EXPECT_TRUE(FindNextMatch(rig.app));
    EXPECT_EQ(rig.view.caret, 1);
    rig.pl.find.text = QStringLiteral("nowhere");
    EXPECT_FALSE(FindNextMatch(rig.app));
}

TEST(SelectCurrentOrNext, SecondPressShowsTheQueuedNextSong) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3"});
    rig.pl.curItem = 1;
    rig.pl.currentSongPath = QStringLiteral("/m/a.mp3");
    SetNextSong(rig.app, 3);
    rig.view.caret = 2;
    // The first press moves the caret to the current song's row, and the second moves it to the
    // queued next song.
    SelectCurrentOrNextSong(rig.app);
    EXPECT_EQ(rig.view.caret, 1);
    SelectCurrentOrNextSong(rig.app);
    EXPECT_EQ(rig.view.caret, 3);
}

TEST(RemoveSelected, FolderRowTakesItsSubtreeUnlessSongsOnly) {
    const std::initializer_list<const char*> layout = {"D0 /m",        "D1 /m/x", "2 /m/x/a.mp3",
                                                       "2 /m/x/b.mp3", "D1 /m/y", "2 /m/y/c.mp3"};
    {
        PlaylistRig rig;
        rig.rows(layout);
        rig.pl.searchResults.rows = {2, 5};
        // Selecting folder row 1 without songsOnly removes x together with a and b. Results {2,5}
        // become {2}, and the caret follows c from row 5 to row 2.
        rig.view.selected = {1};
        rig.view.caret = 5;
        EXPECT_TRUE(RemoveSelected(rig.app, false));
        EXPECT_EQ(rig.layout(), (QStringList{"D0 /m", "D1 y", "2 c.mp3"}));
        EXPECT_EQ(rig.pl.searchResults.rows, std::vector<int>{2});
        EXPECT_EQ(rig.view.caret, 2);
        EXPECT_TRUE(rig.view.inSync(3));
    }
    {
        PlaylistRig rig;
        rig.rows(layout);
        rig.view.selected = {1, 2};
        // With songsOnly, the selected folder row 1 stays and only a goes.
        EXPECT_TRUE(RemoveSelected(rig.app, true));
        EXPECT_EQ(rig.layout(), (QStringList{"D0 /m", "D1 x", "2 b.mp3", "D1 y", "2 c.mp3"}));
        rig.view.selected = {1, 2};
        // Now b goes too, and x, left without songs, is removed as well.
        EXPECT_TRUE(RemoveSelected(rig.app, true));
        EXPECT_EQ(rig.layout(), (QStringList{"D0 /m", "D1 y", "2 c.mp3"})) << "the emptied folder row goes";
        EXPECT_FALSE(rig.app.shell.busy);
    }
}

TEST(RemoveSelected, QueuedNextSongAndCurrentRowFollow) {
    PlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3", "1 /m/b.mp3", "1 /m/c.mp3", "1 /m/d.mp3"});
    rig.pl.curItem = 4;
    rig.pl.currentSongPath = QStringLiteral("/m/d.mp3");
    SetNextSong(rig.app, 2);
    rig.view.selected = {1, 2};
    // The queued next song b is removed, so the queue is dropped, and curItem follows d to its new
    // row.
    RemoveSelected(rig.app, true);
    EXPECT_FALSE(rig.pl.next.queued());
    EXPECT_EQ(rig.pl.rows.path(rig.pl.curItem), QStringLiteral("/m/d.mp3"));
}

class OnDisk : public ::testing::Test {
protected:
    QString make(const QString& rel, bool folder) {
        const QString path = dir.path() + rel;
        if (folder)
            QDir().mkpath(path);
        else {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(OnDisk, MissingSongWithVanishedParentsTakesTheWholeBlock) {
    const QString root = make(QStringLiteral("/m"), true);
    make(QStringLiteral("/m/keep"), true);
    const QString kept = make(QStringLiteral("/m/keep/k.mp3"), false);
    PlaylistRig rig;
    rig.app.settings.RemoveMissingSongs = true;
    rig.pl.rows.append(root, kDirectoryNode);
    rig.pl.rows.append(root + "/gone", 1 | kDirectoryNode);
    rig.pl.rows.append(root + "/gone/sub", 2 | kDirectoryNode);
    rig.pl.rows.append(root + "/gone/sub/a.mp3", 3);
    rig.pl.rows.append(root + "/gone/sub/b.mp3", 3);
    rig.pl.rows.append(root + "/gone/c.mp3", 2);
    rig.pl.rows.append(root + "/keep", 1 | kDirectoryNode);
    rig.pl.rows.append(kept, 2);
    rig.view.rowsAppended(0, rig.pl.count());
    rig.pl.curItem = 4;
    // Row 3's file is missing and its folders gone/sub and gone no longer exist, so rows 1 to 5 go
    // as one block.
    CheckMissingFile(rig.app, 3);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 " + root, "D1 keep", "2 k.mp3"}));
    EXPECT_EQ(rig.pl.curItem, 0) << "the player goes on with the row after the block";
    EXPECT_TRUE(rig.view.inSync(3));
    EXPECT_TRUE(rig.shell.debugLines.join(u'\n').contains(QStringLiteral("ExtRemoving -")));
    EXPECT_TRUE(rig.shell.debugLines.join(u'\n').contains(QStringLiteral("ExtRemoving 0")));
}

TEST_F(OnDisk, RemoveAllMissingKeepsExistingAndDropsPathlessFolderRows) {
    const QString root = make(QStringLiteral("/m"), true);
    const QString a = make(QStringLiteral("/m/a.mp3"), false);
    PlaylistRig rig;
    rig.pl.rows.append(root, kDirectoryNode);
    rig.pl.rows.append(a, 1);
    rig.pl.rows.append(root + "/gone.mp3", 1);
    rig.pl.rows.append(a, 1 | kDirectoryNode); // a folder row naming a file: not a folder any more
    rig.pl.rows.append(a, 2);
    rig.pl.rows.append(QString(), kDirectoryNode, QStringLiteral("#27")); // read from a file without a path
    rig.pl.rows.append(a, 1);
    rig.view.rowsAppended(0, rig.pl.count());
    // Row 2 is missing, and row 3 is a folder row whose path is a file, so it goes with its child
    // row 4. The path-less depth-0 folder row 5 goes with row 6 below it.
    RemoveAllMissing(rig.app);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 " + root, "1 a.mp3"}));
    EXPECT_TRUE(rig.view.inSync(2));
    EXPECT_FALSE(rig.app.shell.busy);
}

} // namespace
} // namespace tarnel
