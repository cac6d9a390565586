// Connecting to stations, the favourites, homepages and the titles a station announces, on the real player
// with a scripted layer.
#include "base/text_file.h"
#include "player/playing_rig.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "radio/radio_operations.h"
#include "radio/station_urls.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlayingRig;

// The view and the desktop as the radio sees them: what was shown, refilled, opened and copied.
class RecordingRadioScreen final : public RadioScreenPort {
public:
    bool viewShown() const override { return shown; }
    void showView() override { shown = true; }
    void closeView() override { shown = false; }
    void refillView(int select) override { refills.push_back(select); }
    bool openUrl(const QString& url) override {
        opened.append(url);
        return browserStarts;
    }
    void copyToClipboard(const QString& text) override { clipboard = text; }

    bool shown = false;
    bool browserStarts = true;
    std::vector<int> refills;
    QStringList opened;
    QString clipboard;
};

const QString kStation = QStringLiteral("http://radio.test/live\rTest Radio\rhttp://radio.test/");

struct RadioRig : PlayingRig {
    RadioRig() {
        app.sound.streamsPlayable = true;
        app.radio.screen = &screen;
    }
    bool streamPlays() {
        return p.songLoaded() && p.current() != nullptr && p.current()->isStream && p.playing;
    }
    RecordingRadioScreen screen;
};

TEST(ConnectStation, AStreamReplacesTheSongOnlyOnceItIsConnected) {
    RadioRig r;
    ASSERT_TRUE(r.start(1));
    const std::int32_t song = r.current();
    r.run(2000);

    // Refused while radio is unavailable or the player is busy: nothing is even tried.
    r.app.sound.streamsPlayable = false;
    EXPECT_FALSE(ConnectStation(r.app, kStation));
    r.app.sound.streamsPlayable = true;
    r.app.setBusy(true);
    EXPECT_FALSE(ConnectStation(r.app, kStation));
    r.app.setBusy(false);
    EXPECT_EQ(r.layer.calls("LoadSongW(4,http://radio.test/live)"), 0);

    // A station that cannot be reached leaves the song playing, untouched.
    r.layer.unloadable.append("http://radio.test/down");
    EXPECT_FALSE(ConnectStation(r.app, "http://radio.test/down\rDown\r"));
    EXPECT_EQ(r.current(), song);
    EXPECT_FALSE(r.song(song).unloaded);
    EXPECT_TRUE(r.p.playing);
    EXPECT_TRUE(r.p.currentStream.isEmpty());
    EXPECT_FALSE(r.app.shell.busy);
    EXPECT_TRUE(r.app.shell.playerState == PlayerState::Playing);

    // The caption names the station while it connects; then the stream is the current song.
    r.rig.shell.display.captions.clear();
    EXPECT_TRUE(ConnectStation(r.app, kStation));
    EXPECT_TRUE(r.rig.shell.display.captions.contains("Tarnel (Connecting to: Test Radio)"))
        << r.rig.shell.display.captions.join(" | ").toStdString();
    EXPECT_TRUE(r.streamPlays());
    EXPECT_NE(r.current(), song);
    EXPECT_EQ(r.p.currentStream, kStation);
    EXPECT_EQ(r.p.currentTitle, "Test Radio");
    EXPECT_EQ(r.p.currentStreamHomepage, "http://radio.test/");
    EXPECT_TRUE(r.app.commands.isEnabled(407));
    r.run(3000);
    EXPECT_EQ(r.layer.sounding(), std::vector<int>{r.current()}) << "the song has faded out";
}

TEST(ConnectStation, AStoppedPlayerStaysStoppedWhenTheConnectFails) {
    RadioRig r;
    r.layer.unloadable.append("http://radio.test/down");
    EXPECT_FALSE(ConnectStation(r.app, "http://radio.test/down"));
    EXPECT_FALSE(r.p.playing);
    EXPECT_FALSE(r.p.songLoaded());
    EXPECT_EQ(r.p.loadingState, 0);
    EXPECT_TRUE(r.app.shell.playerState == PlayerState::Stopped);

    // A bare address connects from the stopped state and shows as its own caption.
    EXPECT_TRUE(ConnectStation(r.app, "http://radio.test/bare"));
    EXPECT_TRUE(r.streamPlays());
    EXPECT_EQ(r.p.currentTitle, "http://radio.test/bare");
}

TEST(ConnectStation, ASilentStreamIsConnectedAgainAndWhenThatFailsTheNextSongPlays) {
    RadioRig r;
    r.app.playlist.curItem = 1;
    ASSERT_TRUE(ConnectStation(r.app, kStation));
    const std::int32_t first = r.current();
    r.songsMove = false; // the stream delivers nothing

    ASSERT_GE(r.runUntil([&] { return r.current() != first; }, 12000), 0) << r.log().join('\n').toStdString();
    const std::int32_t second = r.current();
    EXPECT_TRUE(r.streamPlays());
    EXPECT_EQ(r.song(second).path, "http://radio.test/live");
    EXPECT_TRUE(r.song(first).unloaded);

    // The server is gone: the reconnect fails and the playlist goes on.
    r.layer.unloadable.append("http://radio.test/live");
    ASSERT_GE(r.runUntil([&] { return r.current() != second; }, 12000), 0);
    EXPECT_FALSE(r.p.current()->isStream);
    EXPECT_TRUE(r.p.playing);
    EXPECT_TRUE(r.song(r.current()).path.startsWith("/m/"));
}

TEST(ConnectStation, ReconnectAndHomepageActionsFollowTheCurrentStream) {
    RadioRig r;
    ReconnectCurrentStream(r.app); // none yet
    OpenCurrentHomepage(r.app);
    EXPECT_EQ(r.layer.loads, 0);
    EXPECT_TRUE(r.screen.opened.isEmpty());
    EXPECT_FALSE(r.p.songLoaded());

    ASSERT_TRUE(ConnectStation(r.app, kStation));
    const std::int32_t first = r.current();
    ReconnectCurrentStream(r.app);
    EXPECT_NE(r.current(), first);
    EXPECT_EQ(r.song(r.current()).path, "http://radio.test/live");
    OpenCurrentHomepage(r.app);
    EXPECT_EQ(r.screen.opened, QStringList{"http://radio.test/"});

    // With a song playing, the homepage action does nothing; the stream can still be restarted.
    ASSERT_TRUE(r.start(2));
    OpenCurrentHomepage(r.app);
    EXPECT_EQ(r.screen.opened.size(), 1);
    ReconnectCurrentStream(r.app);
    EXPECT_TRUE(r.streamPlays());
}

TEST(StreamTitle, EachNewTitleBecomesTheCurrentTitleAndOneLineOfThePlayLog) {
    RadioRig r;
    QTemporaryDir dir;
    ASSERT_TRUE(r.app.playLog.open(dir.path() + "/play", false));
    ASSERT_TRUE(ConnectStation(r.app, "http://radio.test/live\rMy Caption\r"));
    test::FakeLayer::Song& s = r.song(r.current());
    r.run(2000);
    EXPECT_EQ(r.p.currentTitle, "My Caption") << "no title announced yet";
    const int fadeSteps = r.fadeSteps;

    struct Step {
        QString artist, title, station, station2;
        QString shown;
    } steps[] = {
        {"Artist One", "First Song", "Icy Name", "", "Artist One - First Song (Icy Name)"},
        {"Artist One", "First Song", "Icy Name", "", "Artist One - First Song (Icy Name)"}, // no change
        {"", "Jingle", "Icy Name", "", "Jingle (Icy Name)"},
        {"Zwei", "Straße", "", "Genre", "Zwei - Straße (Genre)"}, // no name: the second station text
        {"", "", "", "", "Zwei - Straße (Genre)"},                // nothing announced: the title stays
    };
    for (const Step& step : steps) {
        s.artist = step.artist;
        s.title = step.title;
        s.station = step.station;
        s.station2 = step.station2;
        r.run(1000);
        EXPECT_EQ(r.p.currentTitle, step.shown);
        EXPECT_EQ(r.p.current()->title, step.shown);
        // The displays follow the title at once, though nothing fades.
        EXPECT_EQ(r.p.displayedTitle, step.shown);
        EXPECT_TRUE(r.rig.shell.display.captions.back().contains(step.shown))
            << r.rig.shell.display.captions.back().toStdString();
    }
    EXPECT_EQ(r.fadeSteps, fadeSteps) << "no 100 ms steps while the stream plays on";
    const TextFileContent log = ReadTextFile(r.app.playLog.currentPath());
    QStringList lines;
    for (const QString& line : log.lines)
        lines.append(line.mid(line.indexOf(u' ') + 1)); // after the time
    EXPECT_EQ(lines,
              QStringList({"Icy Name: Artist One - First Song", "Icy Name: Jingle", "Genre: Zwei - Straße"}))
        << lines.join('\n').toStdString();
}

TEST(Favourites, EditingMovesTheStationAndKeepsItSelected) {
    RadioRig r;
    EXPECT_EQ(AddFavourite(r.app, "Jazz", "http://jazz/1", "", true), 0);
    EXPECT_EQ(AddFavourite(r.app, "", " http://only-url ", "", true), 0);
    EXPECT_EQ(AddFavourite(r.app, "jazz", "http://jazz/2", " jazz.example ", true), 2);
    EXPECT_EQ(AddFavourite(r.app, "Blues", "", "", true), -1); // no address, no station
    EXPECT_EQ(r.screen.refills, (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(r.app.stations.at(0).caption, "http://only-url");
    EXPECT_EQ(r.app.stations.at(1).address, "http://jazz/1");
    EXPECT_EQ(r.app.stations.at(2).homepage, "jazz.example");
    EXPECT_EQ(FavouriteStationString(r.app, 2), "http://jazz/2\rjazz\rjazz.example");

    EditFavourite(r.app, 1, "Ambient", "http://jazz/1", "");
    EXPECT_EQ(r.app.stations.at(0).caption, "Ambient");
    EXPECT_EQ(r.screen.refills.back(), 0);
    EditFavourite(r.app, 0, "Zeta", " ", ""); // an empty address changes nothing
    EXPECT_EQ(r.app.stations.at(0).caption, "Ambient");

    RemoveFavourites(r.app, {0, 2, 0});
    ASSERT_EQ(r.app.stations.size(), 1);
    EXPECT_EQ(r.app.stations.at(0).caption, "http://only-url");
    EXPECT_EQ(r.screen.refills.back(), -1);
}

TEST(Favourites, SurviveSavingAndLoadingTheOwnPlaylist) {
    RadioRig r;
    QTemporaryDir dir;
    AddFavourite(r.app, "Jazz", "http://jazz/1", "http://jazz.example/", false);
    AddFavourite(r.app, "Jazz", "http://jazz/2", "", false);
    AddFavourite(r.app, "", "http://Host/Live", "", false);
    const std::vector<Station> saved = r.app.stations.stations();
    ASSERT_TRUE(SavePlaylistFile(r.app, dir.path() + "/radio.m3u8", false));
    r.app.stations.clear();
    AddFavourite(r.app, "Other", "http://other", "", false);
    r.screen.shown = true;
    ASSERT_TRUE(LoadPlaylistFile(r.app, dir.path() + "/radio.m3u8", false, false));
    EXPECT_EQ(r.app.stations.stations(), saved);
    EXPECT_EQ(r.screen.refills.back(), -1) << "the open view shows the stations read";
}

TEST(Homepage, OnlyWebAddressesOpenAndAFailedBrowserLeavesTheAddressOnTheClipboard) {
    const struct {
        const char* homepage;
        const char* opened;
    } cases[] = {
        {"radio.example/home", "http://radio.example/home"},
        {"HTTPS://radio.example/", "HTTPS://radio.example/"},
        {"ftp://files.example", "ftp://files.example"},
        {"mms://radio.example/", ""},
        {"javascript://x", ""},
        {"  ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomepageToOpen(c.homepage), c.opened) << c.homepage;

    RadioRig r;
    OpenHomepage(r.app, "mms://radio.example/");
    EXPECT_TRUE(r.screen.opened.isEmpty());
    r.screen.browserStarts = false;
    OpenHomepage(r.app, "radio.example");
    EXPECT_EQ(r.screen.opened, QStringList{"http://radio.example"});
    EXPECT_EQ(r.screen.clipboard, "http://radio.example");
    r.app.shell.urlInputAllowed = false; // kiosk or secure mode
    OpenHomepage(r.app, "radio.example/other");
    EXPECT_EQ(r.screen.opened.size(), 1);
}

TEST(StreamAddress, TypingLowersSchemeAndHostButKeepsThePath) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"H", "h"},
        {"HTTP:", "http:"},
        {"HTTP://Radio.Example:8000/Live", "http://radio.example:8000/Live"},
        {"http://User:PassWord@Host.Example/Mount?Key=A#Top",
         "http://User:PassWord@host.example/Mount?Key=A#Top"},
        {"Radio.Example/Stream.MP3", "radio.example/Stream.MP3"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowerSchemeAndHost(c.typed), c.shown) << c.typed;
}

TEST(AutoSwitch, TheRadioViewOpensForAPlaylistOfStationsOnly) {
    const struct {
        const char* name;
        bool songs, autoDir, kiosk, setting, stations;
        bool opens;
    } cases[] = {
        {"only stations", false, false, false, true, true, true},
        {"songs too", true, false, false, true, true, false},
        {"auto-refresh folder", false, true, false, true, true, false},
        {"kiosk", false, false, true, true, true, false},
        {"setting off", false, false, false, false, true, false},
        {"no stations", false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        test::PlaylistRig rig;
        RecordingRadioScreen screen;
        rig.app.radio.screen = &screen;
        if (c.songs)
            rig.rows({"D0 /m", "1 /m/a.mp3"});
        if (c.autoDir)
            rig.app.autoRefresh.directories.push_back("/auto");
        rig.app.shell.kiosk = c.kiosk;
        rig.app.settings.AutoSwitchIRadioView = c.setting;
        if (c.stations)
            rig.app.stations.add("One", "http://one", "");
        EXPECT_EQ(CheckAutoSwitchRadioView(rig.app), c.opens) << c.name;
        EXPECT_EQ(screen.shown, c.opens) << c.name;
    }
}

} // namespace
} // namespace tarnel
