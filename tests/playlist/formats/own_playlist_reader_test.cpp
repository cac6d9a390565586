/*
 * Checks how LoadPlaylistFile reads the program's own playlist format. It covers folder and song
 * rows with their depths, dropped and missing entries, stations, auto-refresh folders, interval
 * and option tags, bare CR line ends, the capacity limit and the pauses taken during a long read.
 * Each ReaderTest case writes a file through the rig, loads it, then compares the rig's layout
 * strings, log lines, dialogs and application state. The last test builds its own Application with
 * a ticking clock and an aborting pump so it can watch the pacing.
 */
#include "own_playlist_test_rig.h"
#include "playlist/formats/playlist_loader.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::OwnPlaylistRig;

// Loads the lines (after the header) as a replacing start-up or user load.
struct ReaderTest : ::testing::Test {
    OwnPlaylistRig rig;
    Application& app = rig.app;

    // Puts the format's header in front so each case lists only the body; restore picks the
    // start-up load, which the options test shows ignores playlist options, and the third
    // LoadPlaylistFile argument is false in every case here.
    bool load(QStringList lines, bool restore = false, const QString& name = "list.m3u8") {
        lines.prepend("#Tarnel100m3u");
        return LoadPlaylistFile(app, rig.write(name, lines), false, restore);
    }
};

TEST_F(ReaderTest, FoldersAndSongsBecomeRowsWithTheirDepths) {
    // The empty line is skipped, and the pathless depth-1 folder still becomes row 4; /top.wav
    // lies outside /music yet sits at depth 2, because a song takes its depth from the folder row
    // before it.
    ASSERT_TRUE(load({"#Dir=0,/music", "/music/a.mp3", "#Dir=1,/music/Live", "/music/Live/b.FLAC", "",
                      "#Dir=1,", "/music/c.ogg", "/top.wav"}));
    EXPECT_EQ(rig.layout(),
              QStringList({"D0 /music", "1 a.mp3", "D1 Live", "2 b.FLAC", "D1 #27", "2 c.ogg", "2 top.wav"}));
    EXPECT_EQ(app.playlist.rows.path(4), "");
    // A folder line without a path keeps its row and says so, once for that line.
    EXPECT_EQ(rig.shell.dialogs.asked, QStringList({"Warning: Error 200601a - please report"}));
    // The view must match all seven rows by the time the load returns.
    EXPECT_TRUE(rig.view.inSync(7));
}

TEST_F(ReaderTest, FolderLineWithoutCommaIsATopRowWithoutPath) {
    // Without a comma the stated depth 3 is not used and the row goes to depth 0; the upper-case
    // tag name is still recognised, and each such line raises its own dialog, hence two.
    ASSERT_TRUE(load({"#Dir=3", "/x/a.mp3", "#DIR=zz", "/x/b.mp3"}));
    EXPECT_EQ(rig.layout(), QStringList({"D0 #27", "1 a.mp3", "D0 #27", "1 b.mp3"}));
    EXPECT_EQ(rig.shell.dialogs.asked.size(), 2);
}

TEST_F(ReaderTest, DepthMayGrowByOneLevelOnly) {
    // From depth 0 a jump to 2 and a negative depth are both dropped and logged, while the later
    // depth 1 is kept because the last kept folder is at depth 0.
    ASSERT_TRUE(load({"#Dir=0,/a", "/a/1.mp3", "#Dir=2,/a/b/c", "/a/b/c/2.mp3", "#Dir=-1,/n", "#Dir=1,/a/d",
                      "/a/d/3.mp3"}));
    // The songs of a dropped folder stay with the folder before it.
    EXPECT_EQ(rig.layout(), QStringList({"D0 /a", "1 1.mp3", "1 2.mp3", "D1 d", "2 3.mp3"}));
    const QStringList log = rig.logLines();
    EXPECT_TRUE(log.contains("    DropInvalidDepthIncrement 2,/a/b/c"));
    EXPECT_TRUE(log.contains("    DropInvalidDepthIncrement -1,/n"));
}

TEST_F(ReaderTest, UnplayableSongsAreDroppedAndFoldersLeftEmptyGoToo) {
    // /a holds only an image and /b/c only a text file, so their songs are dropped and the folders
    // they leave empty go with them, while /b keeps its mp3.
    ASSERT_TRUE(
        load({"#Dir=0,/a", "/a/cover.jpg", "#Dir=0,/b", "/b/x.mp3", "#Dir=1,/b/c", "/b/c/notes.txt"}));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /b", "1 x.mp3"}));
}

TEST_F(ReaderTest, CheckedLoadDropsAMissingFolderWithItsSubtreeUntilTheNextTopFolder) {
    app.settings.CheckSongsOnPlaylistLoad = true;
    const QString a = rig.touch("a/1.mp3"), b = rig.touch("b/2.mp3"), sub = rig.touch("b/s/3.mp3");
    const QString gone = rig.path("gone");
    const QString top = rig.dir.path();
    // The missing top folder takes its songs and subfolder with it up to the next depth-0 line;
    // under /a, a missing song and a path that is a folder are dropped one by one.
    ASSERT_TRUE(load({"#Dir=0," + gone, gone + "/x.mp3", "#Dir=1," + gone + "/sub", gone + "/sub/y.mp3",
                      "#Dir=0," + top + "/a", a, top + "/a/missing.mp3", top + "/a",
                      "#Dir=0," + top + "/nope", "#Dir=0," + top + "/b", b, "#Dir=1," + top + "/b/s", sub}));
    EXPECT_EQ(rig.layout(),
              QStringList({"D0 " + top + "/a", "1 1.mp3", "D0 " + top + "/b", "1 2.mp3", "D1 s", "2 3.mp3"}));
    const QStringList log = rig.logLines();
    // The tag after DropMissing tells which rule dropped the line: the first folder of a subtree,
    // something beneath it, or a single song.
    const QStringList expected = {
        "    DropMissing FirstDir" + gone,
        "    DropMissing SubFile " + gone + "/x.mp3",
        "    DropMissing SubDir " + gone + "/sub",
        "    DropMissing SubFile " + gone + "/sub/y.mp3",
        "    DropMissing File    " + top + "/a/missing.mp3",
        "    DropMissing File    " + top + "/a", // a folder is no song
        "    DropMissing FirstDir" + top + "/nope",
    };
    for (const QString& line : expected)
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
}

// A disc image's tracks have no files of their own: they stay while the image is there, checked or not.
TEST_F(ReaderTest, CdTracksStayWhileTheirSourceIsThere) {
    const QString cue = rig.touch("discs/tones.cue");
    const QString gone = rig.path("discs/gone.cue");
    const QStringList lines = {"#Dir=0," + cue, cue + "/Track01.cda", cue + "/Track02.cda", "#Dir=0," + gone,
                               gone + "/Track01.cda"};
    for (const bool checked : {false, true}) {
        app.settings.CheckSongsOnPlaylistLoad = checked;
        ASSERT_TRUE(load(lines));
        const QStringList kept = {"D0 " + cue, "1 Track01.cda", "1 Track02.cda"};
        // Unchecked, the missing image keeps its folder and track; checked, only the existing
        // image's tracks remain.
        EXPECT_EQ(rig.layout(), checked ? kept : kept + QStringList({"D0 " + gone, "1 Track01.cda"}))
            << "checked " << checked;
    }
}

TEST_F(ReaderTest, StationsWithAndWithoutHomepageAndTheLinesTheyLose) {
    // A station needs its URL on the very next line: one followed by a tag, or one at the end of
    // the file, is dropped together with that next line.
    ASSERT_TRUE(
        load({"#Radio=Zeta FM", "http://zeta/stream", "#Radio=alpha", "#RadioHomepage=  http://alpha.org ",
              "http://alpha/live", "#Radio=Lost", "#Dir=0,/lost", "/lost/a.mp3", "#Radio=Also lost",
              "#CurrentSong=1", "#Radio=", "http://nameless", "#Radio=Last"}));
    // An empty name takes the URL, the homepage loses its surrounding spaces, and the list comes
    // back ordered by name regardless of case, not in file order.
    std::vector<Station> expected = {{"alpha", "http://alpha/live", "http://alpha.org"},
                                     {"http://nameless", "http://nameless", ""},
                                     {"Zeta FM", "http://zeta/stream", ""}};
    EXPECT_EQ(app.stations.stations(), expected);
    // The folder line went with the broken station; its song has no folder.
    EXPECT_EQ(rig.layout(), QStringList({"0 a.mp3"}));
}

TEST_F(ReaderTest, AutoRefreshFoldersStaySortedWithoutNesting) {
    ASSERT_TRUE(load({"#AutoDir=/music/rock/", "#AutoDir=relative/dir", "#AutoDir= /music/jazz ",
                      "#AutoDir=/music/rock/live", "#AutoDir=/Music", "#AutoDir=/audio", "#AutoDir=/music",
                      "#AutoDir=/music/rock"}));
    // The relative path is not kept, and adding /music removes /music/rock and /music/rock/
    // beneath it; /Music stays separate, and the order is by character code, so upper case sorts
    // first.
    EXPECT_EQ(app.autoRefresh.directories, std::vector<QString>({"/Music", "/audio", "/music"}));
    // Folders to refresh light up the auto-refresh commands.
    EXPECT_TRUE(app.commands.isEnabled(411));
    // One refresh runs after the load, however many folder lines came in.
    EXPECT_EQ(rig.autoRefresh.performed, 1);
}

TEST_F(ReaderTest, AutoRefreshFoldersAreIgnoredWhenSwitchedOff) {
    app.shell.switches.noAutoRefresh = true;
    app.shell.switches.noUserAutoRefresh = true;
    ASSERT_TRUE(load({"#AutoDir=/music"}));
    EXPECT_TRUE(app.autoRefresh.directories.empty());
    EXPECT_EQ(rig.autoRefresh.performed, 0);
}

TEST_F(ReaderTest, IntervalsAreTakenOnlyInRange) {
    // The cases bracket the limits: the timer takes 10 to 180 minutes and the monitor 2 to 30,
    // negative values included, and text, an empty value or a number too big for an int leaves the
    // preset.
    struct Case {
        const char* timer;
        const char* monitor;
        int expectedTimer;
        int expectedMonitor;
    } cases[] = {
        {"10", "2", 10, 2}, {"-180", "-30", -180, -30},   {"9", "1", 5, 5}, {"181", "31", 5, 5},
        {"x", "", 5, 5},    {"99999999999", "-2", 5, -2},
    };
    for (const Case& c : cases) {
        // Both are reset to 5 on each pass so that a rejected value shows up as 5.
        app.autoRefresh.timerMinutes = app.autoRefresh.monitorMinutes = 5;
        ASSERT_TRUE(load(
            {QString("#AutoRefreshTimer=") + c.timer, QString("#autorefreshtimermonitor=") + c.monitor}));
        EXPECT_EQ(app.autoRefresh.timerMinutes, c.expectedTimer) << c.timer;
        EXPECT_EQ(app.autoRefresh.monitorMinutes, c.expectedMonitor) << c.monitor;
    }
}

TEST_F(ReaderTest, PlaylistOptionsApplyOnlyToAUserLoadWithPlaylistSettingsOn) {
    const QStringList options = {"#RemoveMissingSongs=0", "#RemovePlayedSongs=1", "#RemoveSkippedSongs=7",
                                 "#RepeatMode=1"};
    struct Case {
        bool usePlaylistSettings;
        bool restore;
        bool taken;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        app.settings.UsePlaylistSettings = c.usePlaylistSettings;
        app.settings.RemoveMissingSongs = true;
        app.settings.RemovePlayedSongs = app.settings.RemoveSkippedSongs = false;
        app.settings.RepeatMode = 2;
        // RemoveSkippedSongs=7 counts as on, so any non-zero value turns a switch on.
        ASSERT_TRUE(load(options, c.restore));
        EXPECT_EQ(app.settings.RemoveMissingSongs, !c.taken);
        EXPECT_EQ(app.settings.RemovePlayedSongs, c.taken);
        EXPECT_EQ(app.settings.RemoveSkippedSongs, c.taken);
        EXPECT_EQ(app.settings.RepeatMode, c.taken ? 1 : 2);
        if (c.taken) {
            // When the options are taken, the command states follow the new settings as well.
            EXPECT_TRUE(app.commands.isChecked(321));
            EXPECT_TRUE(app.commands.isChecked(111));
            EXPECT_FALSE(app.commands.isChecked(112));
        }
    }
    // These loads are user loads with playlist settings on, so 3 and -1 are rejected on their own
    // merits and the mode stays at the 2 set in the last case.
    for (const char* bad : {"#RepeatMode=3", "#RepeatMode=-1"}) {
        ASSERT_TRUE(load({bad}));
        EXPECT_EQ(app.settings.RepeatMode, 2) << bad;
    }
}

TEST_F(ReaderTest, CrOnlyLineEndsAndAStationAtTheEndOfTheFile) {
    QFile f(rig.path("cr.m3u8"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The lines end in bare CR with no final break, so the trailing #Radio tag has no URL line and
    // yields no station.
    f.write("\xEF\xBB\xBF#Tarnel100m3u\r#Dir=0,/m\r/m/a.mp3\r#Radio=End");
    f.close();
    // Called directly because rig.write would end every line in CR LF.
    ASSERT_TRUE(LoadPlaylistFile(app, f.fileName(), false, false));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /m", "1 a.mp3"}));
    EXPECT_TRUE(app.stations.empty());
}

TEST_F(ReaderTest, AManyFolderFileStopsAtTheCapacityWithoutAnEmptyFolderAtTheEnd) {
    QStringList lines{"/lead.mp3"};
    for (int i = 0; i < 100000; ++i)
        lines << QString("#Dir=0,/f%1").arg(i) << QString("/f%1/s.mp3").arg(i);
    ASSERT_TRUE(load(lines));
    // With the rig's capacity of 100000 rows, the lead song plus 49999 folder and song pairs make
    // 99999 rows; the next folder would have had no room for its song, so it is not kept.
    EXPECT_EQ(app.playlist.count(), 99999); // the last folder could not get its song
    EXPECT_TRUE(app.playlist.rows.isSong(app.playlist.count() - 1));
}

// A clock that moves 10 ms each time it is read, and a pump that asks to abort on its third visit.
class TickingClock final : public Clock {
public:
    // Each read moves the time by 10 ms, so time passes only as often as the reader looks; mutable
    // lets the const method advance it.
    std::int64_t steadyMs() const override { return m_now += 10; }
    QDateTime localNow() const override { return QDateTime(QDate(2020, 1, 1), QTime(0, 0)); }

private:
    mutable std::int64_t m_now = 0;
};

TEST(OwnPlaylistReading, PausesEvery64SongsAtMostEvery200MsAndStopsOnAbort) {
    test::FakeShell shell;
    TickingClock clock;
    test::AbortingPump pump;
    Application app(clock, pump, shell.ports(), shell.sink());
    // Room for all 5000 songs, so only the abort can end the read early.
    app.playlist.setCapacity(100000);
    // The pump needs the playlist so it can set abortReading on its third visit.
    pump.playlist = &app.playlist;
    QStringList lines{"#Tarnel100m3u", "#Dir=0,/m"};
    for (int i = 0; i < 5000; ++i)
        lines << QString("/m/%1.mp3").arg(i);
    QTemporaryDir dir;
    const QString file = dir.path() + "/long.m3u8";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines.join("\r\n").toUtf8());
    f.close();
    ASSERT_TRUE(LoadPlaylistFile(app, file, false, false));
    // Each pause pumps messages for 25 ms, and the abort set during the third pause ends the
    // reading.
    EXPECT_EQ(pump.durations, std::vector<int>({25, 25, 25}));
    // The clock moves 10 ms per look, taken every 64 songs: a pause comes about every 1300 songs.
    EXPECT_GT(app.playlist.count(), 64);
    // The load still reports success even though it stopped short of the 5000 songs.
    EXPECT_LT(app.playlist.count(), 5000);
    EXPECT_TRUE(app.playlist.abortReading);
}

} // namespace
} // namespace tarnel
