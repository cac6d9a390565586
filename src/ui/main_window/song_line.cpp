/*
 * Fills the bottom panel's song display, position bar, information line, format picture and track
 * description from the player's state. ClockOfCurrentSong gathers the timing values, and
 * ShowSongLine turns them into the time text and field samples through SongTimeText and
 * TimeFieldSamples. CurrentSongInformation reads facts about the current playback slot from the
 * sound layer's functions and passes them to DescribeSong. ShowSongInformation applies that
 * result, or clears the panel when no song is loaded or both information settings are off.
 */
#include "ui/main_window/song_line.h"

#include "app/application.h"
#include "sound/layer.h"
#include "ui/main_window/bottom_panel.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/song_display.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tarnel {

// The unit keeps SongClock's default except for a tracker song whose layer query 6 has bit 2
// clear; that song counts in patterns.
SongClock ClockOfCurrentSong(const Application& app) {
    const Player& p = app.player;
    SongClock c;
    c.stream = p.displayedStream;
    c.length = p.currentLength;
    c.position = p.position;
    c.elapsed = app.settings.ElapsedTime;
    // Layer query 6 bit 2: tracker positions are milliseconds, not patterns.
    if (p.currentKind == kKindTracker && (app.sound.layer.query(6) & 4) == 0)
        c.unit = PositionUnit::Patterns;
    return c;
}

void ShowSongLine(const Application& app, MainWindow& window) {
    const Player& p = app.player;
    BottomPanel& panel = window.bottomPanel();
    // With no song, the time, samples and title are emptied, and length 0 leaves the position bar
    // with nothing to show.
    if (!p.songLoaded()) {
        panel.songDisplay().setSong({}, {}, {});
        panel.positionBar().setPosition(0, 0);
        return;
    }
    const SongClock clock = ClockOfCurrentSong(app);
    // An empty displayed title falls back to the displayed name.
    const QString title = !p.displayedTitle.isEmpty() ? p.displayedTitle : p.displayedName;
    panel.songDisplay().setSong(SongTimeText(clock), TimeFieldSamples(clock), title);
    // A stream gets length 0, so the bar shows no position even though the player has a position.
    panel.positionBar().setPosition(p.position, clock.stream ? 0 : p.currentLength);
}

SongInformation CurrentSongInformation(const Application& app) {
    const Player& p = app.player;
    // A negative currentSlot means there is no slot, and that is handled like having no song:
    // format None and no facts.
    const PlaybackSlot* slot =
        p.currentSlot >= 0 ? &p.playbackSlots[static_cast<std::size_t>(p.currentSlot)] : nullptr;
    if (!p.songLoaded() || slot == nullptr)
        return DescribeSong(app.strings, SongFormat::None, {}, {});
    const LayerFunctions& fn = app.sound.layer.fn();
    const QString extension = QFileInfo(slot->name).suffix();
    SongFacts facts;
    SongFormat format = SongFormat::Sampled;
    switch (p.currentKind) {
    case kKindTracker:
        // MIDI is checked only when the layer provides IsStreamMIDI; without it a tracker is
        // either the exclusive kind or a plain tracker, depending on the player's class.
        format = fn.IsStreamMIDI && fn.IsStreamMIDI(slot->handle) != 0 ? SongFormat::Midi
                 : p.currentClass == kClassExclusiveTracker            ? SongFormat::ExclusiveTracker
                                                                       : SongFormat::Tracker;
        break;
    case kKindCdAudio:
        format = SongFormat::CdAudio;
        break;
    default: {
        format = slot->isStream ? SongFormat::Stream : SongFormat::Sampled;
        voSSLayerSongInfo record{};
        // The record starts zeroed and carries its own size. If ReadSongInfoW is missing or
        // returns 0, facts keep their defaults while the format is still decided.
        record.size = sizeof(record);
        if (fn.ReadSongInfoW && fn.ReadSongInfoW(slot->handle, &record) != 0) {
            facts.valid = record.valid != 0;
            facts.frequency = record.frequency;
            facts.bitrate = record.bitrate;
            facts.channels = record.channels;
            facts.bonus = record.bonus != 0;
            facts.factor = record.factor;
            facts.tagged = record.tagged != 0;
            facts.year = record.year;
            facts.track = record.track;
            facts.artist = FromLayerText(record.artist);
            facts.title = FromLayerText(record.title);
            facts.album = FromLayerText(record.album);
            // Station fields are read only for streams; for other files they stay empty.
            if (slot->isStream) {
                facts.station = FromLayerText(record.station).trimmed();
                facts.stationAddress = FromLayerText(record.station2).trimmed();
            }
        }
        if (slot->isStream) {
            // The station's own name, else the caption it was started with; its address, else the homepage
            // it was started with.
            if (facts.station.isEmpty())
                facts.station = p.currentStream.split(QRegularExpression(QStringLiteral("[\r\n]"))).value(1);
            if (!facts.stationAddress.contains(QLatin1String("://")) &&
                !facts.stationAddress.startsWith(QLatin1String("www.")))
                facts.stationAddress = p.currentStreamHomepage;
        }
    }
    }
    return DescribeSong(app.strings, format, extension, facts, app.shell.urlInputAllowed);
}

void ShowSongInformation(const Application& app, MainWindow& window) {
    BottomPanel& panel = window.bottomPanel();
    const Settings& s = app.settings;
    // Both settings off hides the picture. GetFileFormat on with no song shows picture 0 (none).
    // The description text 1900 is set only when no song is loaded.
    if (!app.player.songLoaded() || (!s.GetFileInfos && !s.GetFileFormat)) {
        panel.setFileInfo({});
        panel.songDisplay().setFormatPicture(s.GetFileFormat ? 0 : -1, {});
        if (!app.player.songLoaded())
            panel.setTrackDescription(app.strings.text(1900));
        return;
    }
    const SongInformation info = CurrentSongInformation(app);
    panel.setFileInfo(info.infoLine);
    // 0x00BBGGRR, 0: the text colour.
    const QColor colour =
        info.colour == 0 ? QColor()
                         : QColor(info.colour & 0xFF, (info.colour >> 8) & 0xFF, (info.colour >> 16) & 0xFF);
    panel.songDisplay().setFormatPicture(s.GetFileFormat ? info.picture : -1, colour);
    panel.setTrackDescription(info.description);
}

} // namespace tarnel
