/*
 * Checks SaveOwnPlaylist byte for byte: UTF-8 with a byte order mark and CR LF ends, with the
 * header, interval, current and next song and option tags first, then auto-refresh folders,
 * stations and finally the folder and song rows. FillEverything builds one playlist holding each
 * kind of content, and RecordingPlayback's snapshot supplies the playing position that is written.
 * Further cases cover a playing stream, a save followed by a load and a second save that must
 * match, names with line breaks, and a save into a folder that does not exist.
 */
#include "own_playlist_test_rig.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/next_song.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::OwnPlaylistRig;

// A playlist with every kind of line the file can hold.
void FillEverything(OwnPlaylistRig& rig) {
    Application& app = rig.app;
    // Row 6 is a folder with an empty path; it is written as a bare "#Dir=0", which the reader
    // turns back into a top row without a path.
    rig.rows({"D0 /Music/Jazz", "1 /Music/Jazz/Blue in Green.mp3", "D1 /Music/Jazz/Live",
              "2 /Music/Jazz/Live/Só.flac", "D0 /auto", "1 /auto/refreshed.mp3", "D0 ",
              "1 /Music/loose.ogg"});
    // Rows 4 and 5 are marked auto-refresh, so neither is written to the file.
    app.playlist.rows.setFlags(4, kDirectoryNode | kAutoRefreshItem);
    app.playlist.rows.setFlags(5, 1 | kAutoRefreshItem);
    // Rows are zero-based in memory but one-based in the file: curItem 3 is written as
    // #CurrentSong=4, and next row 1 as #NextSong=2.
    app.playlist.curItem = 3;
    app.playlist.currentSongPath = "/Music/Jazz/Live/Só.flac";
    SetNextSong(app, 1);
    app.autoRefresh.timerMinutes = -30;
    app.autoRefresh.monitorMinutes = 5;
    app.autoRefresh.addDirectory("/auto");
    app.autoRefresh.addDirectory("/Volumes/Radio Shows");
    app.stations.add("Zeta", "http://zeta/stream", "");
    app.stations.add("Alpha", "http://alpha/live", "http://alpha.org");
    app.settings.RemoveMissingSongs = true;
    app.settings.RemovePlayedSongs = false;
    app.settings.RemoveSkippedSongs = true;
    app.settings.RepeatMode = 1;
    rig.playback.now = {PlaybackSnapshot::Kind::Song, true, 61234, 75000, {}};
}

TEST(OwnPlaylistWriter, WritesTheExactFile) {
    OwnPlaylistRig rig;
    FillEverything(rig);
    const QString file = rig.path("saved.m3u8");
    ASSERT_TRUE(SaveOwnPlaylist(rig.app, file, false));
    // The auto-refresh folders come out in character-code order, so /Volumes sorts before /auto,
    // and the stations in name order; a homepage line is written only when the station has one.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "#Tarnel100m3u\r\n"
                                "#AutoRefreshTimer=-30\r\n"
                                "#AutoRefreshTimerMonitor=5\r\n"
                                "#CurrentSong=4,/Music/Jazz/Live/S\xC3\xB3.flac\r\n"
                                "#CurrentSongPos=0,61234,75000\r\n"
                                "#NextSong=2,/Music/Jazz/Blue in Green.mp3\r\n"
                                "#RemoveMissingSongs=1\r\n"
                                "#RemovePlayedSongs=0\r\n"
                                "#RemoveSkippedSongs=1\r\n"
                                "#RepeatMode=1\r\n"
                                "#AutoDir=/Volumes/Radio Shows\r\n"
                                "#AutoDir=/auto\r\n"
                                "#Radio=Alpha\r\n"
                                "#RadioHomepage=http://alpha.org\r\n"
                                "http://alpha/live\r\n"
                                "#Radio=Zeta\r\n"
                                "http://zeta/stream\r\n"
                                "#Dir=0,/Music/Jazz\r\n"
                                "/Music/Jazz/Blue in Green.mp3\r\n"
                                "#Dir=1,/Music/Jazz/Live\r\n"
                                "/Music/Jazz/Live/S\xC3\xB3.flac\r\n"
                                "#Dir=0\r\n"
                                "/Music/loose.ogg\r\n";
    EXPECT_EQ(OwnPlaylistRig::bytes(file), expected);
    EXPECT_TRUE(rig.logLines().contains("Saving playlist (m3u8 utf8 Tarnel): " + file));
    // Saving without keeping the name leaves the playlist's file alone.
    EXPECT_NE(rig.app.playlist.file.fileName, file);
}

TEST(OwnPlaylistWriter, StreamLinesReplaceThePositionAndStateWithoutSongIsShort) {
    OwnPlaylistRig rig;
    // The first two CRs split URL, caption and homepage; any other CR or LF is dropped from the
    // values, so "Night \nJazz" is written as "Night Jazz".
    rig.playback.now = {PlaybackSnapshot::Kind::Stream, false, 0, 0,
                        "http://radio/x\rNight \nJazz\rhttp://night\r.org"};
    const QString file = rig.path("s.m3u8");
    // true keeps the new name as the playlist's file and clears needsSaveAs, which the next two
    // checks confirm.
    ASSERT_TRUE(SaveOwnPlaylist(rig.app, file, true));
    EXPECT_EQ(OwnPlaylistRig::bytes(file), QByteArray("\xEF\xBB\xBF"
                                                      "#Tarnel100m3u\r\n"
                                                      "#AutoRefreshTimer=0\r\n"
                                                      "#AutoRefreshTimerMonitor=0\r\n"
                                                      "#CurrentSong=1\r\n"
                                                      "#CurrentURL=1,http://radio/x\r\n"
                                                      "#CurrentURLCaption=Night Jazz\r\n"
                                                      "#CurrentURLHomepage=http://night.org\r\n"
                                                      "#RemoveMissingSongs=1\r\n"
                                                      "#RemovePlayedSongs=0\r\n"
                                                      "#RemoveSkippedSongs=0\r\n"
                                                      "#RepeatMode=2\r\n"));
    EXPECT_EQ(rig.app.playlist.file.fileName, file);
    EXPECT_FALSE(rig.app.playlist.file.needsSaveAs);
    // A loaded song in an empty playlist writes no position.
    rig.playback.now = {PlaybackSnapshot::Kind::Song, false, 5, 5, {}};
    ASSERT_TRUE(SaveOwnPlaylist(rig.app, file, false));
    EXPECT_FALSE(OwnPlaylistRig::bytes(file).contains("#CurrentSongPos"));
}

TEST(OwnPlaylistWriter, SaveLoadSaveGivesTheSameBytesAndAutoRefreshRowsStayOut) {
    OwnPlaylistRig rig;
    FillEverything(rig);
    const QString first = rig.path("first.m3u8");
    ASSERT_TRUE(SaveOwnPlaylist(rig.app, first, false));

    OwnPlaylistRig again;
    again.playback.now = rig.playback.now;
    // A start-up load takes no playlist options: they come from the settings, as they were.
    again.app.settings = rig.app.settings;
    // Turned off so the load replays only the saved position: row 3 started paused, then the seek
    // and elapsed values taken from #CurrentSongPos.
    again.app.settings.AutoPlay = false;
    ASSERT_TRUE(LoadPlaylistFile(again.app, first, false, true));
    EXPECT_EQ(again.app.playlist.count(), 6); // the two auto-refresh rows were not written
    EXPECT_EQ(again.playback.calls, QStringList({"playing", "song 3 paused", "seek 61234", "elapsed 75000"}));
    EXPECT_EQ(again.app.playlist.next.row, 1);
    const QString second = again.path("second.m3u8");
    ASSERT_TRUE(SaveOwnPlaylist(again.app, second, false));
    // Compared as std::string so a failure prints readable bytes.
    EXPECT_EQ(OwnPlaylistRig::bytes(second).toStdString(), OwnPlaylistRig::bytes(first).toStdString());
}

// Real files whose names hold CR and LF, one of them shaped to inject a folder tag.
TEST(OwnPlaylistWriter, LineBreaksInNamesSurviveARestartAndInjectNoTag) {
    OwnPlaylistRig rig;
    // Creates a file whose name holds an LF and a folder tag, then cuts off the last path part to
    // get its folder.
    const QString folder = rig.touch("line\none/x\n#Dir=0,evil.mp3").section(QLatin1Char('/'), 0, -2);
    const QString evil = folder + "/x\n#Dir=0,evil.mp3";
    const QString crlf = rig.touch("line\none/two\r\nthree 100%.mp3");
    const QString plain = rig.touch("plain/plain #1.mp3"); // no break anywhere in its path
    Application& app = rig.app;
    for (const QString& p : {folder, evil, crlf, plain}) {
        const bool node = p == folder;
        // The folder becomes a folder row and the three files become song rows, all in one flat
        // list.
        app.playlist.rows.append(QStringView(p), static_cast<std::uint16_t>(node ? kDirectoryNode : 1));
    }
    app.playlist.curItem = 1;
    app.playlist.currentSongPath = evil;
    SetNextSong(app, 2);
    app.settings.CheckSongsOnPlaylistLoad = true;
    const QString file = rig.path("b.m3u8");
    ASSERT_TRUE(SaveOwnPlaylist(app, file, false));

    const QByteArray bytes = OwnPlaylistRig::bytes(file);
    // Skips the three-byte byte order mark, then splits on LF so each piece should hold exactly
    // one trailing CR.
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    for (const QByteArray& line : lines) // every line ends in CR LF and holds no other break
        EXPECT_TRUE(line.isEmpty() || (line.endsWith('\r') && line.count('\r') == 1)) << line.toStdString();
    EXPECT_FALSE(bytes.contains("\n#Dir=0,evil")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\r\n" + QFile::encodeName(plain) + "\r\n")) << "plain paths stay plain";

    OwnPlaylistRig again;
    again.app.settings = app.settings;
    again.app.settings.AutoPlay = false;
    ASSERT_TRUE(LoadPlaylistFile(again.app, file, false, true));
    const Playlist& pl = again.app.playlist;
    // The check on load keeps all four rows only if the escaped names still lead to the real
    // files.
    ASSERT_EQ(pl.count(), 4) << again.logLines().join(u'\n').toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pl.rows.path(i), app.playlist.rows.path(i)) << i;
    EXPECT_EQ(pl.curItem, 1);
    EXPECT_EQ(pl.next.path, crlf);
}

TEST(OwnPlaylistWriter, AFailedSaveKeepsTheOldFileAndSaysSo) {
    OwnPlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    const QString missingFolder = rig.path("no/such/folder/x.m3u8");
    // Even with the name kept on success, the failure leaves the playlist's file name unchanged
    // and the log ends in "  failed".
    EXPECT_FALSE(SaveOwnPlaylist(rig.app, missingFolder, true));
    EXPECT_EQ(rig.logLines().last(), "  failed");
    EXPECT_NE(rig.app.playlist.file.fileName, missingFolder);
}

} // namespace
} // namespace tarnel
