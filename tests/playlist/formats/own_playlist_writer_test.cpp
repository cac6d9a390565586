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
    rig.rows({"D0 /Music/Jazz", "1 /Music/Jazz/Blue in Green.mp3", "D1 /Music/Jazz/Live",
              "2 /Music/Jazz/Live/Só.flac", "D0 /auto", "1 /auto/refreshed.mp3", "D0 ",
              "1 /Music/loose.ogg"});
    app.playlist.rows.setFlags(4, kDirectoryNode | kAutoRefreshItem);
    app.playlist.rows.setFlags(5, 1 | kAutoRefreshItem);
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
    rig.playback.now = {PlaybackSnapshot::Kind::Stream, false, 0, 0,
                        "http://radio/x\rNight \nJazz\rhttp://night\r.org"};
    const QString file = rig.path("s.m3u8");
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
    again.app.settings.AutoPlay = false;
    ASSERT_TRUE(LoadPlaylistFile(again.app, first, false, true));
    EXPECT_EQ(again.app.playlist.count(), 6); // the two auto-refresh rows were not written
    EXPECT_EQ(again.playback.calls, QStringList({"playing", "song 3 paused", "seek 61234", "elapsed 75000"}));
    EXPECT_EQ(again.app.playlist.next.row, 1);
    const QString second = again.path("second.m3u8");
    ASSERT_TRUE(SaveOwnPlaylist(again.app, second, false));
    EXPECT_EQ(OwnPlaylistRig::bytes(second).toStdString(), OwnPlaylistRig::bytes(first).toStdString());
}

TEST(OwnPlaylistWriter, SongsWithLineBreaksInTheirNamesAreLeftOut) {
    OwnPlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    rig.app.playlist.rows.append(QStringView(u"/m/#Radio=x\n.mp3"), 1);
    const QString file = rig.path("b.m3u8");
    ASSERT_TRUE(SaveOwnPlaylist(rig.app, file, false));
    EXPECT_TRUE(OwnPlaylistRig::bytes(file).endsWith("#Dir=0,/m\r\n/m/a.mp3\r\n"));
}

TEST(OwnPlaylistWriter, AFailedSaveKeepsTheOldFileAndSaysSo) {
    OwnPlaylistRig rig;
    rig.rows({"D0 /m", "1 /m/a.mp3"});
    const QString missingFolder = rig.path("no/such/folder/x.m3u8");
    EXPECT_FALSE(SaveOwnPlaylist(rig.app, missingFolder, true));
    EXPECT_EQ(rig.logLines().last(), "  failed");
    EXPECT_NE(rig.app.playlist.file.fileName, missingFolder);
}

} // namespace
} // namespace tarnel
