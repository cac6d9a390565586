/*
 * Carries out the internet radio actions on the application: connecting a station string as the
 * current stream, keeping the favourites, opening homepages and picking up the titles a stream
 * announces. Favourite changes are mirrored in the view through the optional screen port, and
 * every view call is skipped when no port is set. ConnectRadio installs the player's reconnect
 * callback and the playlist's load callback, which lead back into these functions.
 */
#include "radio/radio_operations.h"

#include "app/application.h"
#include "player/player_display.h"
#include "player/song_start.h"
#include "player/start_flags.h"
#include "radio/station_string.h"
#include "radio/station_urls.h"

#include <QRegularExpression>
#include <algorithm>

namespace tarnel {

namespace {

// String ids passed to app.str: the shown title template, its play-log form, and the name used
// when no station name is known.
constexpr int kStreamTitleText = 1190;
constexpr int kStreamTitleLogLine = 1191;
constexpr int kSenderUnknown = 1192;

// Splits at every CR and at every LF, so a CR LF pair yields an empty element between them;
// value() gives an empty string for a missing part.
QStringList StreamLines(const QString& station) {
    return station.split(QRegularExpression(QStringLiteral("[\r\n]")));
}

// "$A - $T ($S)" and the like; a title the station gives without an artist shows without the dash.
QString StreamTitleText(QString text, const QString& artist, const QString& title, const QString& station) {
    // With an empty artist the "$A - " piece goes before filling: "$A - $T ($S)" with title "News"
    // and station "X" yields "News (X)".
    if (artist.isEmpty())
        text.remove(QLatin1String("$A - "));
    return Fill(text, {{u"$A", artist}, {u"$T", title}, {u"$S", station}});
}

// Blocked while the shell is busy, an automatic reading or refresh runs, or the player is still
// loading (loadingState not 0).
bool Blocked(Application& app) {
    return app.shell.busy || app.autoRefresh.reading || app.player.loadingState != 0 ||
           app.playlist.autoRefresh().readingRunning();
}

RadioScreenPort* Screen(Application& app) {
    return app.radio.screen;
}

} // namespace

bool ConnectStation(Application& app, const QString& station, bool keepOnFailure) {
    Player& p = app.player;
    // A blank address line, unplayable streams or a blocked player refuse the connect before any
    // state changes.
    if (StreamLines(station).value(0).trimmed().isEmpty() || !app.sound.streamsPlayable || Blocked(app))
        return false;
    // The earlier playing value is kept so that a failed connect can restore it.
    const bool wasPlaying = p.playing;
    p.playing = true;
    app.setBusy(true);
    SongStartRequest request = RequestFromFlags(kStartFadeOld | kStartForced, station);
    request.keepOnFailure = keepOnFailure;
    // Success needs both a true start and a song that is loaded afterwards.
    const bool connected = SongStart(app, request) && p.songLoaded();
    app.setBusy(false);
    // playing is reset only when nothing is loaded after the failure. A player that was playing
    // stays playing only with keepOnFailure; otherwise it ends up stopped.
    if (!connected && !p.songLoaded()) {
        p.playing = wasPlaying && keepOnFailure;
        RefreshPlayerStateDisplay(app);
    }
    return connected;
}

void OpenHomepage(Application& app, const QString& homepage) {
    if (!app.shell.urlInputAllowed)
        return;
    const QString url = HomepageToOpen(homepage);
    RadioScreenPort* screen = Screen(app);
    if (url.isEmpty() || screen == nullptr)
        return;
    if (!screen->openUrl(url)) {
        app.log(QLatin1String("Could not open the homepage, copied to the clipboard: ") + url);
        screen->copyToClipboard(url);
    }
}

int AddFavourite(Application& app, const QString& caption, const QString& url, const QString& homepage,
                 bool select) {
    // add trims the caption and address itself, and the homepage is trimmed here. A -1 from add
    // skips the view refresh.
    const int index = app.stations.add(caption, url, homepage.trimmed());
    if (index >= 0 && select && Screen(app) != nullptr)
        Screen(app)->refillView(index);
    return index;
}

void EditFavourite(Application& app, int index, const QString& caption, const QString& url,
                   const QString& homepage) {
    if (index < 0 || index >= app.stations.size() || url.trimmed().isEmpty())
        return;
    // The removal frees a slot and the address was checked as non-blank, so the add that follows
    // succeeds and puts the station at its sorted place.
    app.stations.removeAt(index);
    AddFavourite(app, caption, url, homepage, true);
}

void RemoveFavourites(Application& app, std::vector<int> indexes) {
    // Sorting in descending order and dropping duplicates means each removal leaves the smaller
    // indexes still pointing at their stations: {1, 3, 1} becomes {3, 1}. removeAt ignores
    // out-of-range indexes.
    std::sort(indexes.rbegin(), indexes.rend());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (const int index : indexes)
        app.stations.removeAt(index);
    if (Screen(app) != nullptr)
        Screen(app)->refillView(-1);
}

QString FavouriteStationString(const Application& app, int index) {
    if (index < 0 || index >= app.stations.size())
        return {};
    const Station& s = app.stations.at(index);
    // Both CRs are always written, even when the caption or homepage is empty.
    return s.address + QLatin1Char('\r') + s.caption + QLatin1Char('\r') + s.homepage;
}

void ShowRadioView(Application& app) {
    if (Screen(app) != nullptr && !Screen(app)->viewShown())
        Screen(app)->showView();
}

void ReconnectCurrentStream(Application& app) {
    if (!app.player.currentStream.isEmpty())
        ConnectStation(app, app.player.currentStream, true);
}

void OpenCurrentHomepage(Application& app) {
    const PlaybackSlot* s = app.player.current();
    if (app.player.songLoaded() && s != nullptr && s->isStream)
        OpenHomepage(app, app.player.currentStreamHomepage);
}

bool CheckAutoSwitchRadioView(Application& app) {
    if (app.playlist.count() > 0 || !app.autoRefresh.directories.empty() || app.shell.kiosk ||
        !app.settings.AutoSwitchIRadioView || app.stations.empty() || Screen(app) == nullptr)
        return false;
    ShowRadioView(app);
    return true;
}

void CheckStreamTitle(Application& app) {
    Player& p = app.player;
    PlaybackSlot* slot = p.current();
    const auto& read = app.sound.layer.fn().ReadSongInfoW;
    if (!p.songLoaded() || slot == nullptr || !slot->isStream || p.loadingState != 0 || !read)
        return;
    voSSLayerSongInfo info{};
    // size is set to the struct size before the read. A zero result from the read means there is
    // no info.
    info.size = sizeof info;
    if (read(slot->handle, &info) == 0)
        return;
    const QString artist = QString::fromUtf16(info.artist).trimmed();
    const QString title = QString::fromUtf16(info.title).trimmed();
    const QString address = QString::fromUtf16(info.station2).trimmed();
    // station2 becomes the stream's homepage only when none is known yet and it looks like an
    // address.
    if (p.currentStreamHomepage.isEmpty() &&
        (address.contains(QLatin1String("://")) || address.startsWith(QLatin1String("www."))))
        p.currentStreamHomepage = address;
    // With neither artist nor title there is no new title, but the homepage picked up above stays.
    if (artist.isEmpty() && title.isEmpty())
        return;
    // The station name falls back in order: the info's station name, then element 2 of the current
    // stream string, then the address, then the unknown-sender string.
    QString station = QString::fromUtf16(info.station).trimmed();
    if (station.isEmpty())
        station = StreamLines(p.currentStream).value(2);
    if (station.isEmpty())
        station = address;
    if (station.isEmpty())
        station = app.str(kSenderUnknown);
    const QString shown = StreamTitleText(app.str(kStreamTitleText), artist, title, station);
    // An unchanged title stops here, so the play log gets one line per title change rather than
    // one per tick.
    if (shown == p.currentTitle)
        return;
    p.currentTitle = shown;
    p.currentStreamTitle = shown;
    slot->title = shown;
    app.playLog.logPlay(StreamTitleText(app.str(kStreamTitleLogLine), artist, title, station));
    RefreshPlayerStateDisplay(app);
    app.ports.display.songTitleChanged();
}

void ConnectRadio(Application& app) {
    // Both lambdas hold app by reference, so the Application must outlive the player and playlist
    // that store them.
    app.player.reconnectStream = [&app] {
        return !app.player.currentStream.isEmpty() && ConnectStation(app, app.player.currentStream, true);
    };
    app.playlist.file.loaded = [&app](bool restoreState) {
        if (Screen(app) != nullptr && Screen(app)->viewShown())
            Screen(app)->refillView(-1);
        // Only a load that does not restore a saved state may switch to the radio view.
        if (!restoreState)
            CheckAutoSwitchRadioView(app);
    };
}

} // namespace tarnel
