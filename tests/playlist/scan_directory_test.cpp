/*
 * Tests ScanDirectory and AddDirectory on real temporary trees built by MakeTree. The tests check
 * the order of rows, the leaving out of hidden, underscored, non-song and songless entries, and
 * symbolic links. They also cover extra flags and start depth, stopping at capacity, progress
 * sharing, message pumping with abort, and the busy and progress state around AddDirectory.
 */
#include "playlist/music_file_types.h"
#include "playlist/scan_directory.h"
#include "support/playlist_fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlaylistRig;

// Only .mp3 and .ogg files count as songs, and A.MP3 below shows the extension match ignores case.
const MusicFileTypes kTypes({QStringLiteral("mp3"), QStringLiteral("ogg")});

// Creates the files and folders (names ending in "/") below `root`; "a -> b" makes a symbolic link.
void MakeTree(const QString& root, std::initializer_list<const char*> entries) {
    for (const char* e : entries) {
        const QString entry = QString::fromUtf8(e);
        const int arrow = entry.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            // QFile::link takes the target first, so "a/loop -> .." creates a/loop pointing at
            // "..".
            ASSERT_TRUE(QFile::link(entry.mid(arrow + 4), root + QLatin1Char('/') + entry.left(arrow))) << e;
        } else if (entry.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + entry)) << e;
        } else {
            const QString path = root + QLatin1Char('/') + entry;
            // A file's parent folders are created first, so nested file entries need no separate
            // folder entry.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << e;
        }
    }
}

class ScanDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/Music");
        QDir().mkpath(root);
    }
    void scan(PlaylistRig& rig, const QString& folder, std::uint16_t extra = 0) {
        // The scan starts at depth 0, with no extra flags unless given, over the whole progress
        // range.
        ScanDirectory(rig.app, folder, 0, true, extra, 0, kProgressRange, kTypes);
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(ScanDirectoryTest, FolderTreeInNameOrderWithHiddenAndEmptyFoldersLeftOut) {
    MakeTree(root, {"b.mp3", "A.MP3", "notes.txt", "c.ogg", "#tmp.mp3", ".dot.mp3", "sub2/x.mp3",
                    "Sub1/y.mp3", "Sub1/deeper/z.mp3", "empty/", "onlyempty/inner/", ".hidden/h.mp3",
                    "_old/u.mp3", "cover.jpg/"});
    struct Case {
        bool ignoreUnderscored;
        QStringList expected;
    };
    // Names sort ignoring case, with a folder's files before its subfolders. Dot-names, non-song
    // files, the folder named cover.jpg and songless folders never appear. #tmp.mp3 and _old are
    // left out only while IgnoreUnderscored is set.
    const Case cases[] = {
        {false,
         {"D0 " + root, "1 #tmp.mp3", "1 A.MP3", "1 b.mp3", "1 c.ogg", "D1 _old", "2 u.mp3", "D1 Sub1",
          "2 y.mp3", "D2 deeper", "3 z.mp3", "D1 sub2", "2 x.mp3"}},
        {true,
         {"D0 " + root, "1 A.MP3", "1 b.mp3", "1 c.ogg", "D1 Sub1", "2 y.mp3", "D2 deeper", "3 z.mp3",
          "D1 sub2", "2 x.mp3"}},
    };
    for (const Case& c : cases) {
        PlaylistRig rig;
        rig.app.settings.IgnoreUnderscored = c.ignoreUnderscored;
        scan(rig, root + QLatin1Char('/'));
        EXPECT_EQ(rig.layout(), c.expected) << "IgnoreUnderscored " << c.ignoreUnderscored;
        // The trailing slash passed to the scan is not stored in the root row's path.
        EXPECT_EQ(rig.pl.rows.path(0), root);
        EXPECT_EQ(rig.pl.rows.path(rig.pl.count() - 1), root + QStringLiteral("/sub2/x.mp3"));
    }
}

TEST_F(ScanDirectoryTest, UnsortedKeepsEachFoldersSongsUnderItsRow) {
    MakeTree(root, {"a/1.mp3", "a/2.mp3", "b/3.mp3", "4.mp3"});
    PlaylistRig rig;
    rig.app.settings.Sorting = false;
    scan(rig, root);
    // The seven rows are root, 4.mp3, a, 1.mp3, 2.mp3, b and 3.mp3.
    ASSERT_EQ(rig.pl.count(), 7);
    EXPECT_EQ(rig.pl.rows.path(1), root + QStringLiteral("/4.mp3"))
        << "a folder's files come before its subfolders";
    // Every song sits below the row of its own folder.
    for (int i = 1; i < rig.pl.count(); ++i) {
        if (rig.pl.rows.isNode(i))
            continue;
        // This walks up to the nearest folder row, which must be one level shallower and be the
        // song's own folder.
        int node = i - 1;
        while (!rig.pl.rows.isNode(node))
            --node;
        EXPECT_EQ(rig.pl.rows.depth(node), rig.pl.rows.depth(i) - 1);
        EXPECT_EQ(QFileInfo(rig.pl.rows.path(i)).path(), rig.pl.rows.path(node));
    }
}

TEST_F(ScanDirectoryTest, FolderWithOnlyAnEmptySubfolderAddsNothing) {
    MakeTree(root, {"inner/", "inner/deeper/", "readme.txt"});
    PlaylistRig rig;
    rig.rows({"D0 /x", "1 /x/a.mp3"});
    scan(rig, root);
    // A folder holding only empty folders and a text file adds no rows, and neither does a missing
    // folder.
    EXPECT_EQ(rig.pl.count(), 2);
    scan(rig, root + QStringLiteral("/missing"));
    EXPECT_EQ(rig.pl.count(), 2);
}

TEST_F(ScanDirectoryTest, FollowsLinksButNotBackIntoAFolderBeingRead) {
    MakeTree(root, {"a/x.mp3", "a/loop -> ..", "a/alias.mp3 -> x.mp3", "a/dangling.mp3 -> nowhere.mp3"});
    PlaylistRig rig;
    scan(rig, root);
    // a/loop leads back to the root being read, so it is skipped. alias.mp3 is followed and listed
    // under its link name, and the dangling link is left out.
    EXPECT_EQ(rig.layout(), (QStringList{"D0 " + root, "D1 a", "2 alias.mp3", "2 x.mp3"}));
}

TEST_F(ScanDirectoryTest, ExtraFlagsMarkEveryRowAndDepthStartsWhereAsked) {
    MakeTree(root, {"s/x.mp3", "y.mp3"});
    PlaylistRig rig;
    ScanDirectory(rig.app, root, 2, false, kAutoRefreshItem, 0, kProgressRange, kTypes);
    ASSERT_EQ(rig.pl.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rig.pl.rows.flags(i) & kAutoRefreshItem) << i;
    // Starting at depth 2, the root row is no longer at depth 0, so it shows only its name, and
    // each row carries the extra flag.
    EXPECT_EQ(rig.layout(), (QStringList{"D2 Music", "3 y.mp3", "D3 s", "4 x.mp3"}));
}

TEST_F(ScanDirectoryTest, FullPlaylistStopsWithoutAnEmptyFolderRow) {
    MakeTree(root, {"a/1.mp3", "a/2.mp3", "b/3.mp3"});
    PlaylistRig rig(4);
    scan(rig, root);
    // Capacity 4 is filled by root, a and a's two songs, and no row for b is added since none of
    // its songs could follow it.
    EXPECT_EQ(rig.layout(), (QStringList{"D0 " + root, "D1 a", "2 1.mp3", "2 2.mp3"}));
}

TEST_F(ScanDirectoryTest, ProgressIsSharedAmongSubfolders) {
    MakeTree(root, {"a/1.mp3", "b/2.mp3"});
    PlaylistRig rig;
    scan(rig, root);
    // The two subfolders split the range, each reporting the end of its half, 32767 then 65534,
    // and the scan ends at 65535.
    EXPECT_EQ(rig.view.progress, (std::vector<int>{32767, 65534, 65535}));
}

// Pumps like the fake, and raises the abort flag at a chosen pump.
class AbortingPump final : public MessagePump {
public:
    void postWork(WorkItem) override {}
    void pumpMessages() override {
        // Every pump is counted, and abortReading is set on pump number abortAt; the default of -1
        // never matches.
        if (++pumps == abortAt && playlist)
            playlist->abortReading = true;
    }
    void pumpMessagesFor(int) override { pumpMessages(); }
    void sleepMs(int) override {}
    int pendingWork() const override { return 0; }
    void quitLoop() override {}
    int pumps = 0;
    int abortAt = -1;
    Playlist* playlist = nullptr;
};

TEST_F(ScanDirectoryTest, PumpsEvery64EntriesAnd31SongsAndStopsOnAbort) {
    for (int i = 0; i < 100; ++i)
        MakeTree(root, {qPrintable(QStringLiteral("f%1.mp3").arg(i, 3, 10, QLatin1Char('0')))});
    MakeTree(root, {"zsub/late.mp3"});

    AbortingPump pump;
    PlaylistRig rig(100000, 7, &pump);
    pump.playlist = &rig.pl;
    scan(rig, root);
    // Listing 101 entries pumps at entries 3 and 67; 100 songs pump at 31, 62 and 93; the subfolder's one
    // entry and one song pump never.
    EXPECT_EQ(pump.pumps, 2 + 3);
    // The rows are the root, 100 songs, then zsub and late.mp3.
    EXPECT_EQ(rig.pl.count(), 1 + 100 + 2);

    AbortingPump stopping;
    stopping.abortAt = 3; // the first pump while appending songs
    PlaylistRig aborted(100000, 7, &stopping);
    stopping.playlist = &aborted.pl;
    scan(aborted, root);
    EXPECT_EQ(aborted.pl.count(), 1 + 31) << "the rows read before the abort stay, no subfolder is read";
}

TEST_F(ScanDirectoryTest, AddDirectoryReplacesAndRunsBusy) {
    MakeTree(root, {"a.mp3"});
    PlaylistRig rig;
    rig.rows({"D0 /old", "1 /old/x.mp3"});
    test::RecordingCommandListener listener;
    rig.app.commands.setListener(&listener);
    // Replacing drops the old rows, and the returned 2 equals the new row count.
    EXPECT_EQ(AddDirectory(rig.app, root + QLatin1Char('/'), true, kTypes), 2);
    EXPECT_EQ(rig.layout(), (QStringList{"D0 " + root, "1 a.mp3"}));
    // The last added folder is stored without its trailing slash.
    EXPECT_EQ(rig.pl.lastAddDirectory, root);
    // Busy is raised for the scan and dropped after it, and the progress display is shown and then
    // hidden.
    EXPECT_EQ(listener.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.view.progressShown, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.view.inSync(2));
    EXPECT_FALSE(rig.app.shell.busy);

    EXPECT_EQ(AddDirectory(rig.app, root, false, kTypes), 2);
    // Without replace, the two new rows are appended after the two existing ones.
    EXPECT_EQ(rig.pl.count(), 4);
}

} // namespace
} // namespace tarnel
