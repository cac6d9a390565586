/*
 * Checks how BatchAppend turns the paths staged in the add buffer into playlist rows: a folder row
 * for each run of one folder, followed by that folder's songs, with depth counted from the top
 * folder row. PlaylistRig holds the playlist, its add buffer and a fake view. Its layout() renders
 * rows as "D<depth> title" or "<depth> title", so one string list covers both structure and
 * titles. The later tests check the order the grouping depends on, ComparePaths and CompareNames,
 * against a part-by-part reference order written here.
 */
#include "playlist/batch_append.h"
#include "playlist/path_order.h"
#include "support/playlist_fakes.h"

#include <gtest/gtest.h>
#include <random>

namespace tarnel {
namespace {

using test::PlaylistRig;

// One table row holds the staged paths, whether BatchAppend sorts them, and the expected layout;
// name becomes the test's name.
struct BatchCase {
    const char* name;
    std::vector<const char*> paths;
    bool sort;
    QStringList expected; // "D<depth> title" for folder rows, "<depth> title" for songs
};

class BatchAppendLayout : public ::testing::TestWithParam<BatchCase> {};

// Every case appends the whole buffer with row building on. It then requires the buffer to be
// emptied and the fake view to agree with the playlist's row count.
TEST_P(BatchAppendLayout, GroupsSongsUnderFolderRows) {
    const BatchCase& c = GetParam();
    PlaylistRig rig;
    for (const char* p : c.paths)
        rig.pl.addBuffer.add(QString::fromUtf8(p));
    BatchAppend(rig.app, true, rig.pl.addBuffer.size(), c.sort);
    EXPECT_EQ(rig.layout(), c.expected);
    EXPECT_TRUE(rig.pl.addBuffer.empty());
    EXPECT_TRUE(rig.view.inSync(rig.pl.count()));
}

// Examples from the cases. When sorted, files directly in /m come before the subfolders. When
// unsorted, a folder met again later gets a second folder row. With no common folder, each top
// folder gets its own depth-0 row, and a depth-0 row shows its full path, such as /m/a.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchAppendLayout,
    ::testing::Values(
        BatchCase{"SortedFilesBeforeSubfolders",
                  {"/m/A/x.mp3", "/m/B/y.mp3", "/m/z.mp3"},
                  true,
                  {"D0 /m", "1 z.mp3", "D1 A", "2 x.mp3", "D1 B", "2 y.mp3"}},
        BatchCase{"UnsortedKeepsOrderAndRepeatsFolders",
                  {"/m/A/x.mp3", "/m/B/y.mp3", "/m/A/w.mp3"},
                  false,
                  {"D0 /m", "D1 A", "2 x.mp3", "D1 B", "2 y.mp3", "D1 A", "2 w.mp3"}},
        BatchCase{"SortedMergesTheRepeatedFolder",
                  {"/m/A/x.mp3", "/m/B/y.mp3", "/m/A/w.mp3"},
                  true,
                  {"D0 /m", "D1 A", "2 w.mp3", "2 x.mp3", "D1 B", "2 y.mp3"}},
        BatchCase{"TwoTopFoldersWithoutCommonFolder",
                  {"/home/ann/a.ogg", "/media/usb/b.ogg", "/home/ann/c.ogg"},
                  true,
                  {"D0 /home", "D1 ann", "2 a.ogg", "2 c.ogg", "D0 /media", "D1 usb", "2 b.ogg"}},
        BatchCase{"UnsortedThirdRootComesBack",
                  {"/h/a/x.mp3", "/k/z.mp3", "/h/y.mp3"},
                  false,
                  {"D0 /h", "D1 a", "2 x.mp3", "D0 /k", "1 z.mp3", "D0 /h", "1 y.mp3"}},
        BatchCase{"FilesInTheRoot", {"/a.mp3", "/b.mp3"}, true, {"D0 /", "1 a.mp3", "1 b.mp3"}},
        BatchCase{"CaseInsensitiveOrderButCaseSensitiveFolders",
                  {"/m/b/2.mp3", "/m/B/1.mp3", "/m/a/3.mp3", "/m/b/4.mp3"},
                  true,
                  {"D0 /m", "D1 a", "2 3.mp3", "D1 B", "2 1.mp3", "D1 b", "2 2.mp3", "2 4.mp3"}},
        BatchCase{"ExactDuplicatesDroppedWhenSorting",
                  {"/m/x.mp3", "/m/X.mp3", "/m/x.mp3"},
                  true,
                  {"D0 /m", "1 X.mp3", "1 x.mp3"}},
        BatchCase{"DeepCommonFolderAndNestedFolders",
                  {"/m/a/b/c/1.mp3", "/m/a/2.mp3", "/m/a/b/3.mp3"},
                  true,
                  {"D0 /m/a", "1 2.mp3", "D1 b", "2 3.mp3", "D2 c", "3 1.mp3"}},
        BatchCase{"OneFile", {"/music/song.flac"}, true, {"D0 /music", "1 song.flac"}}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// One new path adds two rows, its folder and its song, after the two rows already there. The
// view's second append call covers exactly those two rows from index 2. The folder row keeps the
// folder's full path, search results are marked stale, and the directory view is rebuilt once.
TEST(BatchAppend, AppendsAfterExistingRowsAndBuildsOnlyTheNewRows) {
    PlaylistRig rig;
    rig.rows({"D0 /old", "1 /old/a.mp3"});
    rig.pl.addBuffer.add(QStringLiteral("/new/b.mp3"));
    EXPECT_EQ(BatchAppend(rig.app, true, 1, true), 2);
    ASSERT_EQ(rig.view.appendCalls.size(), 2u);
    EXPECT_EQ(rig.view.appendCalls[1].first, 2);
    EXPECT_EQ(rig.view.appendCalls[1].n, 2);
    EXPECT_EQ(rig.pl.rows.path(2), QStringLiteral("/new"));
    EXPECT_EQ(rig.pl.rows.path(3), QStringLiteral("/new/b.mp3"));
    EXPECT_TRUE(rig.pl.searchResults.stale);
    EXPECT_EQ(rig.view.directoryRebuilds, 1);
}

// With buildRows false the rows are still added (folder plus song gives 2), but the view gets no
// append call.
TEST(BatchAppend, WithoutBuildRowsTheViewIsLeftToTheCaller) {
    PlaylistRig rig;
    rig.pl.addBuffer.add(QStringLiteral("/m/a.mp3"));
    BatchAppend(rig.app, false, 1, true);
    EXPECT_EQ(rig.pl.count(), 2);
    EXPECT_TRUE(rig.view.appendCalls.empty());
}

TEST(BatchAppend, FullPlaylistStopsWithoutTrailingFolderRows) {
    // Room for 5 rows: /m, A, x, B, y fit; C would be a folder row with no room for its song.
    PlaylistRig rig(5);
    for (const char* p : {"/m/A/x.mp3", "/m/B/y.mp3", "/m/C/z.mp3"})
        rig.pl.addBuffer.add(QString::fromUtf8(p));
    BatchAppend(rig.app, true, 3, true);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 /m", "D1 A", "2 x.mp3", "D1 B", "2 y.mp3"}));

    // With room for 4, B's folder row would take the last slot and leave no room for y.mp3, so it
    // is left out and only 3 rows are added.
    PlaylistRig rig2(4);
    for (const char* p : {"/m/A/x.mp3", "/m/B/y.mp3"})
        rig2.pl.addBuffer.add(QString::fromUtf8(p));
    BatchAppend(rig2.app, true, 2, true);
    EXPECT_EQ(rig2.layout(), (QStringList{"D0 /m", "D1 A", "2 x.mp3"}));
    EXPECT_TRUE(rig2.view.inSync(3));
}

TEST(BatchAppend, UsesOnlyTheFirstNEntries) {
    PlaylistRig rig;
    rig.pl.addBuffer.add(QStringLiteral("/m/a.mp3"));
    rig.pl.addBuffer.add(QStringLiteral("/m/b.mp3"));
    // The count limits the batch: of two staged paths only a.mp3 is added, and a count of 0 adds
    // nothing and returns 0.
    BatchAppend(rig.app, true, 1, true);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 /m", "1 a.mp3"}));
    EXPECT_EQ(BatchAppend(rig.app, true, 0, true), 0);
}

// Multi-byte names come back unchanged both as the stored path and as the title.
TEST(BatchAppend, NonAsciiPathsRoundTrip) {
    PlaylistRig rig;
    const QString path = QStringLiteral("/musik/Björk/Jóga 🎵.mp3");
    rig.pl.addBuffer.add(path);
    BatchAppend(rig.app, true, 1, true);
    ASSERT_EQ(rig.pl.count(), 2);
    EXPECT_EQ(rig.pl.rows.path(1), path);
    EXPECT_EQ(rig.pl.rows.title(1), QStringLiteral("Jóga 🎵.mp3"));
}

// A batch of several MiB in the playlist's order gives its staged text back while it is grouped (the pages
// the grouping has gone past): it must give the same rows as the same batch shuffled, which is sorted first
// and keeps its text to the end.
TEST(BatchAppend, ALongBatchGivesItsTextBackAndGroupsLikeTheSameBatchSorted) {
    // Made in the playlist's order (names without case, folder by folder); long folder names.
    std::vector<std::string> paths;
    // Pads the album and song numbers to two digits, so their text order matches their number
    // order.
    const auto number = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    for (int artist = 100; artist < 400; ++artist) {
        const std::string folder = "/music/a collection of songs gathered over many years/Artist " +
                                   number(artist) + " with a name as long as some artists have";
        for (int album = 0; album < 3; ++album) {
            const std::string albumFolder = folder + "/Album " + number(album) + " of the artist";
            for (int song = 0; song < 30; ++song)
                paths.push_back(albumFolder + "/Disc 2/track " + number(song) + " of the second disc.flac");
            for (int song = 0; song < 30; ++song)
                paths.push_back(albumFolder + "/track " + number(song) + " of the album.flac");
        }
        for (int song = 0; song < 30; ++song) // songs beside the albums
            paths.push_back(folder + "/single " + number(song) + " with a longer title.mp3");
    }
    // The in-order batch has to be sorted by PathLess already, which its shuffled copy is not.
    ASSERT_TRUE(std::is_sorted(paths.begin(), paths.end(),
                               [](const std::string& a, const std::string& b) { return PathLess(a, b); }));
    std::size_t bytes = 0;
    for (const std::string& p : paths)
        bytes += p.size();
    ASSERT_GT(bytes, std::size_t(8) << 20); // a few steps of the give-back

    const auto appended = [](const std::vector<std::string>& batch) {
        // Room for 4000000 rows, so no batch is cut short by a full playlist. Row building is off
        // because only the playlist rows are compared.
        PlaylistRig rig(4000000);
        for (const std::string& p : batch)
            rig.pl.addBuffer.add(std::string_view(p));
        BatchAppend(rig.app, false, rig.pl.addBuffer.size(), true);
        return rig.layout();
    };
    std::vector<std::string> shuffled = paths;
    // The fixed seed gives the same shuffle on every run.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const QStringList inOrder = appended(paths);
    // Each artist has 3 albums of 30 tracks with a 30-track Disc 2, plus 30 singles, so there are
    // 300 * 210 = 63000 song rows. Folder rows add 300 for the artists, 300 * 3 * 2 for the albums
    // and discs, and 1 for the common folder.
    ASSERT_EQ(inOrder.size(),
              qsizetype(paths.size() + 1 + 300 + 300 * 3 * 2)); // the common folder, artists, albums, discs
    EXPECT_EQ(inOrder, appended(shuffled));
}

// CompareNames breaks ties between names that differ only in case by their exact bytes.
// ComparePaths ends a name at '/', so "/m/a/x" comes before "/m/a b/x" even though ' ' is below
// '/' in byte order. All of /m/A comes before /m/a even though 'z' is greater than 'a'.
TEST(PathOrder, NamesCaseInsensitiveThenExactFoldersKeptTogether) {
    EXPECT_LT(CompareNames("apple", "Banana"), 0);
    EXPECT_LT(CompareNames("Apple", "apple"), 0); // same letters: exact bytes decide, never equal
    EXPECT_GT(CompareNames("äpfel", "Zebra"), 0) << "letters beyond ASCII order by code point";
    EXPECT_LT(CompareNames("Ärger", "ärgerlich"), 0) << "and fold their case";
    EXPECT_LT(CompareNames("ärger", "ÄRGERLICH"), 0);
    EXPECT_LT(ComparePaths("/m/a/x", "/m/a b/x"), 0) << "a folder sorts before a longer name";
    EXPECT_LT(ComparePaths("/m/A/z", "/m/a/a"), 0) << "folders differing in case never interleave";
    EXPECT_EQ(ComparePaths("/m/x", "/m/x"), 0);
}

// The order spelled out: part by part, each part by CompareNames.
int ReferenceComparePaths(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // A part runs to the next '/' or to the end; find gives npos when no '/' is left, and min
        // turns that into the size.
        const std::size_t ea = std::min(a.find('/', i), a.size());
        const std::size_t eb = std::min(b.find('/', j), b.size());
        const int c = CompareNames(a.substr(i, ea - i), b.substr(j, eb - j));
        if (c != 0)
            return c;
        // All parts have matched so far; if one path is out of parts, the path that still has
        // parts is greater. For "/m" against "/m/x", after "m" ea equals a.size() but eb does not,
        // so the result is 0 - 1 = -1.
        if (ea == a.size() || eb == b.size())
            return (ea < a.size()) - (eb < b.size());
        i = ea + 1;
        j = eb + 1;
    }
}

// Runs 200000 random pairs built from '/', a space, letters in both cases and non-ASCII byte
// sequences. Each pair must agree with the reference order, and swapping the two paths must flip
// the sign.
TEST(PathOrder, AgreesWithThePartByPartOrderOnRandomPaths) {
    const char* pieces[] = {"a", "A",   "b", "/", "/", " ", "\xc3\xa4", "\xc3\x84", "\xe2\x84\xaa",
                            "k", "\xff"};
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 7);
    const auto make = [&] {
        std::string s = "/";
        for (int n = length(random); n > 0; --n)
            s += pieces[piece(random)];
        return s;
    };
    for (int k = 0; k < 200000; ++k) {
        const std::string a = make();
        // One pair in four makes b start with a, so shared prefixes and shared folders come up
        // often.
        const std::string b = random() % 4 == 0 ? a + make() : make();
        ASSERT_EQ(ComparePaths(a, b), ReferenceComparePaths(a, b)) << a << " | " << b;
        ASSERT_EQ(ComparePaths(b, a), -ComparePaths(a, b)) << a << " | " << b;
    }
}

} // namespace
} // namespace tarnel
