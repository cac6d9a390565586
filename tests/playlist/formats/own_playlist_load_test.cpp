/*
 * Tests loading playlists through LoadPlaylistFile and LoadStartupPlaylist, covering both the own
 * format, known by its #Tarnel100m3u header, and plain m3u lists. Each test builds an
 * OwnPlaylistRig, writes lines or bytes into its folder, loads them and inspects the rig's rows,
 * log, view calls and fake playback calls. A true third argument to LoadPlaylistFile appends
 * instead of replacing. A true fourth argument resumes what was playing and queues the next song;
 * with false, neither happens. The startup fixture points the program's base paths into the rig's
 * folder, so the default playlist and the command file live there.
 */
#include "own_playlist_test_rig.h"
#include "playlist/formats/own_playlist_resume.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/playlist_capacity.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::OwnPlaylistRig;

// A directory row and nine songs, so row 0 is /m and row n is the n-th song: /m/b.mp3 is row 2,
// /m/e.mp3 row 5 and /m/g.mp3 row 7.
const QStringList kTenRows = {"#Dir=0,/m", "/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/d.mp3",
                              "/m/e.mp3",  "/m/f.mp3", "/m/g.mp3", "/m/h.mp3", "/m/i.mp3"};

// Puts the own format's header first; without it, a file is read as a plain m3u list.
QStringList Own(QStringList lines) {
    lines.prepend("#Tarnel100m3u");
    return lines;
}

TEST(PlaylistLoad, TheOwnFormatIsKnownByItsHeaderAndOnlyAnM3u8NameIsKept) {
    OwnPlaylistRig rig;
    Playlist& pl = rig.app.playlist;
    // An own-format file under an .m3u name: its tags apply, but the name is not kept.
    const QString m3u = rig.write("own.m3u", Own({"#Dir=0,/m", "/m/a.mp3", "#RepeatMode=0"}), false);
    ASSERT_TRUE(LoadPlaylistFile(rig.app, m3u, false, false));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /m", "1 a.mp3"}));
    EXPECT_EQ(rig.app.settings.RepeatMode, 0); // read as own format: its tags count
    EXPECT_TRUE(pl.file.needsSaveAs);

    const QString m3u8 = rig.write("own.m3u8", Own({"#Dir=0,/n", "/n/b.mp3"}));
    // The path is passed wrapped in quotes, which the loader strips before opening the file.
    ASSERT_TRUE(LoadPlaylistFile(rig.app, '"' + m3u8 + '"', false, false));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /n", "1 b.mp3"}));
    EXPECT_EQ(pl.file.fileName, m3u8);
    EXPECT_FALSE(pl.file.needsSaveAs);
    EXPECT_TRUE(rig.view.inSync(2));
    const QStringList log = rig.logLines();
    EXPECT_TRUE(log.contains("Loading playlist (" + m3u8 + ")"));
    EXPECT_TRUE(log.contains("  closing...."));
    // Neither the busy flag nor the auto-refresh reading flag is left set after the load.
    EXPECT_FALSE(rig.app.shell.busy);
    EXPECT_FALSE(rig.app.autoRefresh.reading);
}

TEST(PlaylistLoad, APlainM3uListsPathsRelativeToItsFolderAndStreamsAsStations) {
    OwnPlaylistRig rig;
    // No own header: #EXTM3U and #EXTINF are skipped, relative paths are resolved against the
    // list's folder, the .txt entry is dropped and the http line becomes a station.
    const QString file = rig.write("plain.m3u8", {"#EXTM3U", "#EXTINF:12,Song", "sub/one.mp3", "../two.ogg",
                                                  "/abs/three.flac", "notes.txt", "http://radio/x"});
    ASSERT_TRUE(LoadPlaylistFile(rig.app, file, false, false));
    const QString parent = QFileInfo(rig.dir.path()).path();
    QStringList paths;
    for (int i = 0; i < rig.app.playlist.count(); ++i)
        if (rig.app.playlist.rows.isSong(i))
            paths << rig.app.playlist.rows.path(i);
    // Both sides are compared sorted, so the row order the playlist chooses does not matter.
    paths.sort();
    QStringList expected{"/abs/three.flac", parent + "/two.ogg", rig.dir.path() + "/sub/one.mp3"};
    expected.sort();
    EXPECT_EQ(paths, expected);
    ASSERT_EQ(rig.app.stations.size(), 1);
    EXPECT_EQ(rig.app.stations.at(0).address, "http://radio/x");
    EXPECT_TRUE(rig.logLines().contains("  (m3u playlist)"));
}

TEST(PlaylistLoad, OtherFormatsAndUnreadableFilesAreRefusedWithoutTouchingThePlaylist) {
    OwnPlaylistRig rig;
    rig.rows({"D0 /keep", "1 /keep/a.mp3"});
    const QString txt = rig.write("list.txt", {"/x.mp3"});
    const QString missing = rig.path("missing.m3u8");
    const QString huge = rig.write("huge.m3u8", Own({"/a.mp3"}));
    // An own-format file grown one byte past kMaxTextFileSize; resize pads it without writing
    // data.
    QFile(huge).resize(kMaxTextFileSize + 1); // 64 MiB, sparse
    for (const QString& file : {txt, missing, huge}) {
        // Each refusal returns false and logs an error naming the file, while the two rows loaded
        // before stay.
        EXPECT_FALSE(LoadPlaylistFile(rig.app, file, false, false));
        EXPECT_TRUE(rig.logLines().contains("Error loading playlist (" + file + ")"));
    }
    EXPECT_EQ(rig.app.playlist.count(), 2);
    // An empty name is refused too.
    EXPECT_FALSE(LoadPlaylistFile(rig.app, "", false, false));
    // While an auto-refresh read is running, even a valid own-format file is refused and the rows
    // stay.
    rig.app.autoRefresh.reading = true;
    EXPECT_FALSE(LoadPlaylistFile(rig.app, rig.write("x.m3u8", Own({"/y.mp3"})), false, false));
    EXPECT_EQ(rig.app.playlist.count(), 2);
}

TEST(PlaylistLoad, AStoredCurrentSongThatMovedIsFoundByItsPath) {
    OwnPlaylistRig rig;
    ASSERT_TRUE(LoadPlaylistFile(
        rig.app, rig.write("l.m3u8", Own(QStringList{"#CurrentSong=2,/m/g.mp3"} + kTenRows)), false, false));
    // The stored number 2 points at row 1, a.mp3, but the stored path is g.mp3 at row 7. The path
    // wins, and that row is also the one selected.
    EXPECT_EQ(rig.app.playlist.curItem, 7);
    EXPECT_EQ(rig.view.selections, std::vector<int>({7}));
    EXPECT_EQ(rig.app.playlist.currentSongPath, "/m/g.mp3");
}

TEST(PlaylistLoad, AppendingAddsRowsAndKeepsEverythingElse) {
    OwnPlaylistRig rig;
    Application& app = rig.app;
    ASSERT_TRUE(LoadPlaylistFile(
        app,
        rig.write("a.m3u8", Own(QStringList{"#CurrentSong=3,/m/b.mp3", "#AutoRefreshTimer=20",
                                            "#AutoDir=/auto", "#Radio=One", "http://one"} +
                                kTenRows)),
        false, false));
    const QString second =
        rig.write("b.m3u8", Own({"#CurrentSong=2,/z/y.mp3", "#AutoRefreshTimer=40",
                                 "#AutoRefreshTimerMonitor=10", "#RepeatMode=0", "#Dir=0,/z", "/z/y.mp3"}));
    // True appends, so the second file's rows go after the first file's ten.
    ASSERT_TRUE(LoadPlaylistFile(app, second, true, false));
    // Ten rows from the first file, plus the second file's folder row and song.
    EXPECT_EQ(app.playlist.count(), 12);
    // Only rows are taken from the appended file. Its current song, timer, monitor and repeat mode
    // are ignored: the timer stays 20, the monitor 0 and the repeat mode 2 rather than the
    // appended 0.
    EXPECT_EQ(app.playlist.curItem, 2);
    EXPECT_EQ(app.playlist.currentSongPath, "/m/b.mp3");
    EXPECT_EQ(app.autoRefresh.timerMinutes, 20);
    EXPECT_EQ(app.autoRefresh.monitorMinutes, 0);
    EXPECT_EQ(app.autoRefresh.directories, std::vector<QString>({"/auto"}));
    EXPECT_EQ(app.stations.size(), 1);
    EXPECT_EQ(app.settings.RepeatMode, 2);
    // The appended playlist no longer matches a single file, so it needs Save As and does not take
    // the second name.
    EXPECT_TRUE(app.playlist.file.needsSaveAs);
    EXPECT_NE(app.playlist.file.fileName, second);
    // One append call to the view per load; the second starts at row 10, right after the first
    // file's rows.
    ASSERT_EQ(rig.view.appendCalls.size(), 2u);
    EXPECT_EQ(rig.view.appendCalls[1].first, 10);
    EXPECT_TRUE(rig.view.inSync(12));
}

// Loads a start-up playlist with ten rows and the given state lines, and returns what the player was asked.
struct ResumeCase {
    const char* name;
    QStringList state;
    // Adjusts the rig before the load; it is empty for cases that use the defaults.
    std::function<void(OwnPlaylistRig&)> setUp;
    // The fake player's calls in order, as strings.
    QStringList calls;
    int curItem;
    int queuedNext; // -1: nothing queued
};

TEST(PlaylistLoad, ResumesWhatWasPlayingAsStored) {
    const QStringList song = {"#CurrentSong=3,/m/b.mp3", "#NextSong=6,/m/e.mp3"};
    // #CurrentSong=3 and #NextSong=6 name rows 2 and 5. In #CurrentSongPos, the first field 0
    // means paused, 1 playing, and 2 is a bad value that resumes nothing. The second field is the
    // seek position and the third the elapsed time, which is 0 when absent. Traced: 1,400000,1
    // lies past the song, so no seek is made. Default settings fade in over 8000, or 4000 without
    // Fading, and a running fade sets volume 200 instead.
    const ResumeCase cases[] = {
        {"paused stays paused without auto-play",
         song + QStringList{"#CurrentSongPos=0,5000,9000"},
         [](OwnPlaylistRig& r) { r.app.settings.AutoPlay = false; },
         {"playing", "song 2 paused", "seek 5000", "elapsed 9000"},
         2,
         5},
        {"auto-play turns paused into playing, fading in",
         song + QStringList{"#CurrentSongPos=0,5000,9000"},
         {},
         {"playing", "song 2", "seek 5000", "elapsed 9000", "fade in 8000"},
         2,
         5},
        {"without fading the fade-in is shorter",
         song + QStringList{"#CurrentSongPos=1,5000"},
         [](OwnPlaylistRig& r) { r.app.settings.Fading = false; },
         {"playing", "song 2", "seek 5000", "elapsed 0", "fade in 4000"},
         2,
         5},
        {"a running fade means full volume at once",
         song + QStringList{"#CurrentSongPos=1,0,0"},
         [](OwnPlaylistRig& r) { r.playback.fading = true; },
         {"playing", "song 2", "seek 0", "elapsed 0", "volume 200"},
         2,
         5},
        {"a position beyond the song is not sought",
         song + QStringList{"#CurrentSongPos=1,400000,1"},
         {},
         {"playing", "song 2", "elapsed 1", "fade in 8000"},
         2,
         5},
        {"a current song that fails gives way to the next",
         song + QStringList{"#CurrentSongPos=1,10,10"},
         [](OwnPlaylistRig& r) { r.playback.failingRows = {2}; },
         {"playing", "song 2", "song 5 fade"},
         2,
         -1},
        {"when both fail playing ends",
         song + QStringList{"#CurrentSongPos=1,10,10"},
         [](OwnPlaylistRig& r) {
             // With both rows failing, the fallback to row 5 fails as well and playback stops. In
             // both failing cases, the next song is used up, so nothing stays queued.
             r.playback.failingRows = {2, 5};
         },
         {"playing", "song 2", "song 5 fade", "stopped"},
         2,
         -1},
        {"a bad position resumes nothing but still queues",
         song + QStringList{"#CurrentSongPos=2,10,10"},
         {},
         {},
         2,
         5},
        {"a stream starts with caption and homepage",
         {"#CurrentSong=3", "#CurrentURL=0,http://r/x", "#CurrentURLCaption=Night",
          "#CurrentURLHomepage=http://n"},
         [](OwnPlaylistRig& r) { r.app.settings.AutoPlay = false; },
         {"playing", "stream http://r/x|Night|http://n paused"},
         2,
         -1},
        {"a stream that fails falls back to the current song",
         {"#CurrentSong=3,/m/b.mp3", "#CurrentURL=1,http://r/x"},
         [](OwnPlaylistRig& r) { r.playback.streamStarts = false; },
         {"playing", "stream http://r/x", "song 2", "volume 200"},
         2,
         -1},
        {"streams are not resumed where the sound system has none",
         {"#CurrentSong=3", "#CurrentURL=1,http://r/x"},
         [](OwnPlaylistRig& r) { r.playback.streams = false; },
         {},
         2,
         -1},
        {"a lost current song is replaced by the next one",
         {"#CurrentSong=3,/gone.mp3", "#NextSong=6,/m/e.mp3", "#CurrentSongPos=1,5000,5000"},
         {},
         {"playing", "song 5", "seek 0", "elapsed 0", "fade in 8000"},
         5,
         -1},
        {"nothing found resumes nothing",
         {"#CurrentSong=30,/gone.mp3", "#CurrentSongPos=1,5000,5000"},
         {},
         {},
         0,
         -1},
    };
    // A fresh rig per case. setUp runs before the load, so settings and playback fakes are in
    // place when the load resumes.
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        OwnPlaylistRig rig;
        if (c.setUp)
            c.setUp(rig);
        // The last argument true makes this a load that resumes and queues.
        ASSERT_TRUE(LoadPlaylistFile(rig.app, rig.write("r.m3u8", Own(c.state + kTenRows)), false, true));
        EXPECT_EQ(rig.playback.calls, c.calls);
        EXPECT_EQ(rig.app.playlist.curItem, c.curItem);
        // Maps nothing queued to -1 so it can be compared with queuedNext.
        EXPECT_EQ(rig.app.playlist.next.queued() ? rig.app.playlist.next.row : -1, c.queuedNext);
    }
}

TEST(PlaylistLoad, AUserLoadNeitherQueuesNorResumes) {
    OwnPlaylistRig rig;
    ASSERT_TRUE(LoadPlaylistFile(
        rig.app,
        rig.write("u.m3u8", Own(QStringList{"#CurrentSong=3,/m/b.mp3", "#NextSong=6,/m/e.mp3",
                                            "#CurrentSongPos=1,5,5"} +
                                kTenRows)),
        false, false));
    // The same stored state loaded with the last argument false: the current row is still set to
    // 2, but the player gets no call and nothing is queued.
    EXPECT_TRUE(rig.playback.calls.isEmpty());
    EXPECT_FALSE(rig.app.playlist.next.queued());
    EXPECT_EQ(rig.app.playlist.curItem, 2);
}

struct StartupPlaylistTest : ::testing::Test {
    OwnPlaylistRig rig;
    Application& app = rig.app;
    // The base path puts the default playlist at tarnel.m3u8 in the rig's folder, and the program
    // base puts the command file at bin/tarnel.cmd. The default is written before each test.
    void SetUp() override {
        app.locations.basePath = rig.path("tarnel");
        app.locations.programBase = rig.path("bin/tarnel");
        rig.write("tarnel.m3u8", Own({"#Dir=0,/default", "/default/d.mp3"}));
    }
    // Each call replaces both the command line and the switches parsed from it, so one test can
    // try several starts in turn.
    void start(const QStringList& args) {
        app.shell.commandLine = CommandLine(args);
        app.shell.switches = ReadLaunchSwitches(app.shell.commandLine);
    }
};

TEST_F(StartupPlaylistTest, TheArgumentIsLoadedElseTheCommandFileElseTheDefaultPlaylist) {
    const QString list = rig.write("party.m3u8", Own({"#Dir=0,/party", "/party/p.mp3"}));
    start({list});
    // When an argument or the command file decides what loads, the result is false. Falling back
    // to the default playlist gives true.
    EXPECT_FALSE(LoadStartupPlaylist(app)) << rig.logLines().join('\n').toStdString();
    EXPECT_EQ(rig.layout(), QStringList({"D0 /party", "1 p.mp3"}));
    EXPECT_EQ(app.playlist.file.fileName, list);

    // Switches alone name nothing to load: the command file's first argument is tried.
    rig.write("bin/tarnel.cmd", {"--play", list});
    // The command file's own switch is passed over, and its path is the one loaded.
    start({"--multiinst"});
    EXPECT_FALSE(LoadStartupPlaylist(app));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /party", "1 p.mp3"}));

    QFile::remove(rig.path("bin/tarnel.cmd"));
    // With the command file gone and the argument missing, the default playlist loads and true is
    // returned.
    start({"--multiinst", rig.path("nothing-here.m3u8")});
    EXPECT_TRUE(LoadStartupPlaylist(app));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /default", "1 d.mp3"}));
    EXPECT_TRUE(app.playlist.file.needsSaveAs); // a plain Save asks for a name
}

// A song opened from the file manager: it alone is the playlist, it plays as with --play, and the default
// playlist stays as it was.
TEST_F(StartupPlaylistTest, AMusicFileArgumentBecomesThePlaylistAndPlays) {
    // Only mp3 and flac count as songs here, so the .ogg below falls outside.
    app.settings.UsedFileTypes = "mp3|flac";
    const QString song = rig.write("music/song.flac", {"not decoded here"});
    start({song});
    EXPECT_FALSE(LoadStartupPlaylist(app)) << rig.logLines().join('\n').toStdString();
    // The song's folder becomes the directory row, and the song the only song row.
    EXPECT_EQ(rig.layout(), QStringList({"D0 " + rig.path("music"), "1 song.flac"}));
    EXPECT_TRUE(app.shell.switches.play);
    EXPECT_TRUE(app.shell.switches.noSaveList); // the default playlist is not replaced by one song

    // A type the user switched off is no song: it is read as a playlist, which fails, and the default loads.
    const QString other = rig.write("music/tune.ogg", {"not decoded here"});
    start({other});
    EXPECT_TRUE(LoadStartupPlaylist(app));
    EXPECT_EQ(rig.layout(), QStringList({"D0 /default", "1 d.mp3"}));
    // The switches from the earlier start are gone, because start() parsed a new command line.
    EXPECT_FALSE(app.shell.switches.play);
    EXPECT_FALSE(app.shell.switches.noSaveList);
}

TEST_F(StartupPlaylistTest, AMissingArgumentIsLoggedAndShown) {
    start({"--multiinst", rig.path("gone")});
    EXPECT_TRUE(LoadStartupPlaylist(app));
    EXPECT_TRUE(rig.logLines().contains("Not found: " + rig.path("gone")));
    // The dialog text appends " not found." to the logged line.
    EXPECT_EQ(rig.shell.dialogs.asked, QStringList{"Not found: " + rig.path("gone") + " not found."});
    EXPECT_EQ(rig.layout(), QStringList({"D0 /default", "1 d.mp3"}));
}

// A default playlist that cannot be read must survive the save at the end: it is moved aside.
TEST_F(StartupPlaylistTest, AnUnreadableDefaultPlaylistIsKeptAsBackupAndShown) {
    const QString def = rig.path("tarnel.m3u8");
    {
        QFile f(def);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // One byte past the limit for this capacity; the sparse file makes the load refuse it.
        ASSERT_TRUE(f.resize(PlaylistFileSizeLimit(app.playlist.capacity()) + 1)); // sparse: nothing to read
    }
    // An existing .bak already holds the plain backup name, so the unreadable file goes to .1.bak
    // instead.
    rig.write("tarnel.m3u8.bak", {"an older backup"});
    start({});
    EXPECT_TRUE(LoadStartupPlaylist(app));
    EXPECT_EQ(app.playlist.count(), 0);
    const QString kept = def + ".1.bak";
    // The default is moved, not copied: the original path is gone and the kept file has the full
    // size.
    EXPECT_FALSE(QFileInfo::exists(def));
    EXPECT_EQ(QFileInfo(kept).size(), PlaylistFileSizeLimit(app.playlist.capacity()) + 1);
    // The older backup is untouched; rig.write stored it with a UTF-8 mark and CR LF.
    EXPECT_EQ(OwnPlaylistRig::bytes(def + ".bak"), "\xEF\xBB\xBF"
                                                   "an older backup\r\n");
    EXPECT_TRUE(rig.logLines().contains("Default playlist could not be read, kept as " + kept));
    // Exactly one dialog, naming the default playlist.
    ASSERT_EQ(rig.shell.dialogs.asked.size(), 1);
    EXPECT_TRUE(rig.shell.dialogs.asked[0].startsWith("Playlist not loaded: The playlist " + def));
}

// Large playlists are written, so they must be read: a file beyond the 64 MiB of other text files.
TEST(PlaylistLoad, AFileLargerThanOtherTextFilesIsReadUpToThePlaylistsCapacity) {
    // Capacity 300000 raises the size limit to 300000 × 256 = 76,800,000 bytes, above the 64 MiB
    // of kMaxTextFileSize.
    OwnPlaylistRig rig(300000);
    const QString folder = "/m/" + QString(4000, u'a');
    QFile f(rig.path("big.m3u8"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF#Tarnel100m3u\r\n#Dir=0," + folder.toUtf8() + "\r\n");
    const QByteArray row = folder.toUtf8() + "/song.mp3\r\n";
    // Each row is 3 + 4000 + 9 + 2 = 4014 bytes, so about 16,718 rows fill 64 MiB. The 100 extra
    // rows take the file past that while staying under the 76.8 MB limit.
    const int rows = static_cast<int>(kMaxTextFileSize / row.size()) + 100;
    for (int i = 0; i < rows; ++i)
        f.write(row);
    f.close();
    ASSERT_GT(f.size(), kMaxTextFileSize);
    ASSERT_TRUE(LoadPlaylistFile(rig.app, f.fileName(), false, false))
        << rig.logLines().join('\n').toStdString();
    // Every row arrives, plus the folder row.
    EXPECT_EQ(rig.app.playlist.count(), rows + 1);

    OwnPlaylistRig small(30000); // its limit stays at the 64 MiB
    // 30000 × 256 = 7,680,000 bytes is below 64 MiB, so the limit stays at kMaxTextFileSize and
    // this file is refused.
    EXPECT_FALSE(LoadPlaylistFile(small.app, f.fileName(), false, false));
    EXPECT_EQ(PlaylistFileSizeLimit(30000), kMaxTextFileSize);
    EXPECT_EQ(PlaylistFileSizeLimit(300000), std::int64_t{300000} * 256);
}

// A list of several MiB is read piece by piece: no station's lines may be torn apart where one piece ends,
// whatever ends the lines.
TEST(PlaylistLoad, ALargeListKeepsEveryStationWholeAcrossItsPieces) {
    const QString filler(1000, u'x');
    constexpr int kGroups = 1800; // about 5.4 MB: the text is read in more than one piece
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        // The trace names the line end; lineEnd[1] is nonzero only for CR LF.
        SCOPED_TRACE(lineEnd[0] == '\n' ? "LF" : lineEnd[1] ? "CR LF" : "CR");
        OwnPlaylistRig rig(10000);
        QFile f(rig.path("stations.m3u8"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header and folder row use the same line end as the entries.
        QByteArray text = "#Tarnel100m3u" + QByteArray(lineEnd) + "#Dir=0,/m" + lineEnd;
        for (int i = 0; i < kGroups; ++i) {
            const QByteArray n = QByteArray::number(i).rightJustified(4, '0');
            text += "/m/song" + n + ".mp3" + lineEnd;
            // Each station spans three lines of over 1000 bytes, so a piece boundary can fall
            // among the lines of one station.
            text += "#Radio=S" + n + filler.toUtf8() + lineEnd;
            text += "#RadioHomepage=http://home/" + n + filler.toUtf8() + lineEnd;
            text += "http://stream/" + n + filler.toUtf8() + lineEnd;
        }
        f.write(text);
        f.close();
        ASSERT_TRUE(LoadPlaylistFile(rig.app, f.fileName(), false, false));
        // The folder row plus one song per group; the station lines add no rows.
        EXPECT_EQ(rig.app.playlist.count(), kGroups + 1);
        ASSERT_EQ(rig.app.stations.size(), kGroups);
        for (int i = 0; i < kGroups; ++i) {
            const QString n = QString::number(i).rightJustified(4, u'0');
            const Station& s = rig.app.stations.at(i);
            // Each field must match whole; ASSERT stops at the first torn station.
            ASSERT_EQ(s.caption, "S" + n + filler);
            ASSERT_EQ(s.homepage, "http://home/" + n + filler);
            ASSERT_EQ(s.address, "http://stream/" + n + filler);
        }
    }
}

// A long m3u list is read a batch of lines at a time while the text behind is given back: every path arrives
// whole, the first and the last ones too.
TEST(PlaylistLoad, ALongPlainListArrivesWholeWhileItsTextIsGivenBack) {
    OwnPlaylistRig rig(100000);
    constexpr int kSongs = 70000; // about 9 MB: several batches of lines, more than one piece of text
    const QString folder = "/music/" + QString(100, u'f');
    QFile f(rig.path("long.m3u8"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // #EXTM3U without the own header makes this a plain list.
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < kSongs; ++i)
        text += folder.toUtf8() + "/" + QByteArray::number(i).rightJustified(5, '0') + ".mp3\n";
    f.write(text);
    f.close();
    ASSERT_TRUE(LoadPlaylistFile(rig.app, f.fileName(), false, false));
    Playlist& pl = rig.app.playlist;
    ASSERT_EQ(pl.count(), kSongs + 1);
    // Row 0 is the folder row, so row i holds song i-1, from the first path through the last.
    for (int i = 1; i <= kSongs; ++i)
        ASSERT_EQ(pl.rows.path(i), folder + "/" + QString::number(i - 1).rightJustified(5, u'0') + ".mp3")
            << i;
}

TEST_F(StartupPlaylistTest, AFolderArgumentIsReadAndNoLoadListLoadsNothing) {
    rig.touch("songs/x.mp3");
    rig.touch("songs/y.flac");
    // Bars at both ends of the type list are accepted as well.
    app.settings.UsedFileTypes = "|mp3|flac|";
    start({rig.path("songs")});
    EXPECT_FALSE(LoadStartupPlaylist(app));
    // Both songs in the folder are read, with the folder as their directory row.
    EXPECT_EQ(rig.layout(), QStringList({"D0 " + rig.path("songs"), "1 x.mp3", "1 y.flac"}));

    OwnPlaylistRig other;
    // The same locations, so the default playlist exists for this rig too; yet --noloadlist loads
    // nothing and returns false.
    other.app.locations = app.locations;
    other.app.shell.commandLine = CommandLine({"--noloadlist"});
    other.app.shell.switches = ReadLaunchSwitches(other.app.shell.commandLine);
    EXPECT_FALSE(LoadStartupPlaylist(other.app));
    EXPECT_EQ(other.app.playlist.count(), 0);
}

} // namespace
} // namespace tarnel
