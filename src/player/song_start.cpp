/*
 * Starts a song: the current playlist row, or a stream given as lines of text, is loaded into a
 * playback slot and made the current song. SongStart runs its steps in a fixed order over one
 * StartContext. It stops or keeps the old song, classifies the new one, loads it, decides the
 * crossfade, picks a random start, plays, makes the song current, then follows it in the view and
 * starts the crossfade ramps. Player's currentSlot, previousSlot and nextSlot hand the slots
 * along, and after each successful start a fresh slot is reserved as nextSlot for the song that
 * follows.
 */
#include "player/song_start.h"

#include "app/application.h"
#include "player/crossfade_decision.h"
#include "player/end_after.h"
#include "player/layer_song_calls.h"
#include "player/pattern_history.h"
#include "player/player_display.h"
#include "player/random_start_position.h"
#include "player/slot_reservation.h"
#include "player/song_classification.h"
#include "player/start_flags.h"
#include "player/start_tear.h"
#include "player/stop_playback.h"
#include "player/tracker_loop.h"
#include "player/wait_for_room.h"
#include "playlist/next_song.h"
#include "playlist/previous_songs.h"

#include <QRegularExpression>
#include <cstdlib>
#include <optional>

namespace tarnel {

namespace {

bool IsMidiFile(const QString& path) {
    // A path without a dot yields the whole path as its extension.
    const QString ext = path.section(QLatin1Char('.'), -1).toLower();
    return ext == u"mid" || ext == u"midi" || ext == u"rmi" || ext == u"kar";
}

constexpr int kLoadPollMs = 25;
// With 25 ms polls, the layer is asked on every eighth one.
constexpr int kLoadAskEveryMs = 200;
constexpr int kRandomStartFadeMs = 2000;
// How long before a song's last frame is heard the engine posts its end: the engine's usual notice, and the
// longest it gives, which continuous mode asks for.
constexpr int kEndNoticeMs = 20;
constexpr int kContinuousEndNoticeMs = 250;
constexpr int kStreamLengthShown = 100;
// How long following the song blocks deletion when no crossfade runs. A crossfade blocks it for
// its own fade length and delay plus one second instead.
constexpr int kFollowLockPlainMs = 1725;
constexpr int kRestartRadioCommand = 407;
constexpr int kOpenHomepageCommand = 408;

enum LoadFlag { kLoadExactLength = 1, kLoadNoBlocking = 2 };

// Layer query 6: bit 0 tracker times compare with ms, bit 2 trackers report positions in ms.
bool TrackersInMs(const Application& app) {
    return (app.sound.layer.query(6) & 4) != 0;
}

bool CountsPatterns(const Application& app, int kind) {
    return kind == kKindTracker && !TrackersInMs(app);
}

void QueueCurrentRow(Application& app) {
    SetNextSong(app, app.playlist.curItem);
}

// Waits for a non-blocking load; the layer is asked again every 200 ms, without a time limit.
int AwaitLoad(Application& app, std::int32_t handle) {
    std::int64_t waited = 0;
    for (;;) {
        app.pump.pumpMessagesFor(kLoadPollMs);
        waited += kLoadPollMs;
        // waited grows in 25 ms steps, so the layer is asked at 200, 400, 600 ms and so on. A
        // result of 0 keeps waiting; LoadIntoSlot reads 1 as done and -1 as failed.
        if (waited % kLoadAskEveryMs != 0)
            continue;
        const int r = song_calls::LoadFinished(app.sound.layer, handle);
        if (r != 0)
            return r;
    }
}

// Ramps that ran during a blocking load continue from where they were instead of jumping.
void CompensateTears(Application& app, std::uint32_t since) {
    // Every active ramp's start is moved forward by the ticks the load took, wrapping within
    // kTickMask. A ramp begun at tick 1000 before a 300-tick load now counts from 1300, so it is
    // as far along as when the load began.
    const std::uint32_t elapsed = TickElapsed(since, TickStamp(app.clock));
    for (int i = 0; i < app.sound.slotCount; ++i) {
        Tear& t = app.player.slot(i).tear;
        if (t.active())
            t.start = (t.start + elapsed) & kTickMask;
    }
}

} // namespace

SongStartRequest RequestFromFlags(int f, const QString& streamText) {
    SongStartRequest r;
    // keepOnFailure has no flag bit and keeps its default.
    r.fadeOld = (f & kStartFadeOld) != 0;
    r.startSilent = (f & kStartSilent) != 0;
    r.crossfade = (f & kStartCrossfade) != 0;
    r.forced = (f & kStartForced) != 0;
    r.startPaused = (f & kStartPaused) != 0;
    r.streamText = streamText;
    return r;
}

namespace {

// What one song start knows as it goes from step to step.
struct StartContext {
    explicit StartContext(const SongStartRequest& r) : request(r) {}

    // Held by reference, so the request must outlive the context, as it does within SongStart.
    const SongStartRequest& request;
    bool fade = false;
    bool crossfade = false;
    bool isStream = false;
    int oldKind = kKindNone;
    int oldClass = kClassNone;
    QStringList streamLines;
    QString path;
    SongClass cls;
    int length = 0;
    int offset = 0;
    CrossfadeSituation situation;
    CrossfadeDecision decision;
};

bool KeepsOldUntilLoaded(const StartContext& c) {
    // A stream that keeps the old song playing while it connects. The old song stops only once the
    // load has succeeded.
    return c.isStream && c.request.keepOnFailure;
}

// Ends playback when the playlist is empty and stops the song that plays unless it is crossfaded; a value
// when the start ends here.
std::optional<bool> StopForStart(Application& app, StartContext& c) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    // A stream needs no playlist row, so only a file start checks the playlist.
    if (!c.isStream) {
        if (pl.count() > 0) {
            // Rows exist but the current one is out of range or not a song: nothing starts, and
            // the start reports failure.
            if (pl.curItem < 0 || pl.curItem >= pl.count() || !pl.rows.isSong(pl.curItem)) {
                app.log(QStringLiteral("  finished (regular)"));
                return false;
            }
        } else {
            // With an empty playlist, whatever plays is stopped and the queued next song is
            // cleared. This counts as a normal end.
            if (p.songLoaded()) {
                app.log(QStringLiteral("!Stopped2"));
                StopPlayback(app, c.fade && !p.paused);
                p.playing = false;
                ClearNextSong(app);
            }
            app.log(QStringLiteral("  finished (regular)"));
            return true;
        }
    }

    // Crossfading needs a third slot besides the song that plays and the one that comes.
    c.crossfade = c.request.crossfade && app.sound.slotCount > 2;
    // The old song stays only when it is playing and will be crossfaded, or when a stream keeps it
    // until connected.
    if (p.songLoaded() && !(c.crossfade && p.playing) && !KeepsOldUntilLoaded(c)) {
        app.log(QStringLiteral("!Stopped3"));
        StopPlayback(app, c.fade);
    }
    // With nothing loaded, there is nothing to fade or crossfade from.
    if (!p.songLoaded()) {
        c.fade = false;
        c.crossfade = false;
    }
    // Recorded before the new song takes over currentSlot. The crossfade reads the old song's slot
    // from here.
    p.previousSlot = p.currentSlot;
    c.oldKind = p.currentKind;
    c.oldClass = p.currentClass;

    app.pump.pumpMessages();
    // A stopped player does not start the song: the current row is only logged and, when followed,
    // selected.
    if (!p.playing) {
        if (pl.curItem >= 0 && pl.curItem < pl.count()) {
            app.log(QStringLiteral("Current song: ") + pl.rows.path(pl.curItem));
            if (app.settings.FollowSong && pl.view().selectedCount() < 2)
                pl.view().selectAndScroll(pl.curItem, false);
        }
        app.log(QStringLiteral("  finished (regular)"));
        return true;
    }
    return std::nullopt;
}

// Classifies the song; a CD track cannot crossfade into another CD track, so it is queued (or, forced,
// the old one stops). A value when the start ends here.
std::optional<bool> ClassifyForStart(Application& app, StartContext& c) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    c.streamLines = c.request.streamText.split(QRegularExpression(QStringLiteral("[\r\n]")));
    c.path = c.isStream ? c.streamLines.value(0) : pl.rows.path(pl.curItem);
    app.log((c.isStream ? QStringLiteral("PlayStream: ") : QStringLiteral("Playitem: ")) + c.path);

    // A nonzero answer to layer query 9 means trackers can play together, so exclusive trackers
    // lose their class.
    c.cls =
        c.isStream ? ClassifyStream() : ClassifySong(c.path, app.sound.types, app.sound.layer.query(9) != 0);
    if (!c.cls.valid) {
        app.log(QStringLiteral("  invalid cd track id"));
        return false;
    }

    // Two songs of the same exclusive class cannot sound together, so a crossfade between them is
    // replaced. Unforced, the row is queued to play after the current song. Forced, the current
    // song stops and the new one starts without a crossfade.
    if (c.cls.exclusiveClass != kClassNone && c.cls.exclusiveClass == p.currentClass && c.crossfade &&
        p.songLoaded()) {
        if (!c.request.forced) {
            app.log(
                QStringLiteral("  cannot crossfade from CD audio to CD audio, playing after current song"));
            app.log(QStringLiteral("  setting as next song"));
            QueueCurrentRow(app);
            app.log(QStringLiteral("  done"));
            return true;
        }
        app.log(QStringLiteral("!Stopped1"));
        StopPlayback(app, true, true);
        c.crossfade = false;
    }
    return std::nullopt;
}

void AbortSlotLoad(Application& app, PlaybackSlot& slot) {
    song_calls::AbortLoad(app.sound.layer, slot.handle);
    // A handle of 0 is what LoadIntoSlot reports as a failed load.
    slot.handle = 0;
}

// Loads the song into the reserved slot and waits for a load that does not block; false when it failed
// (the slot's handle is then 0).
bool LoadIntoSlot(Application& app, StartContext& c, PlaybackSlot& slot, std::uint32_t t0) {
    const Layer& layer = app.sound.layer;
    // The load blocks only when the setting asks for it. An exact length is asked for files only.
    int flags = app.settings.BlockIDEWhileLoading ? 0 : kLoadNoBlocking;
    if (!c.isStream && app.settings.CheckAccurateStreams)
        flags |= kLoadExactLength;
    slot.handle = song_calls::LoadSong(layer, c.isStream ? 4 : c.cls.kind, c.path, flags);
    app.log(QStringLiteral("  compensating tears for delay"));
    // Done right after LoadSong, so that a blocking load's time is taken out of running ramps
    // before anything else reads them.
    CompensateTears(app, t0);

    if (slot.handle != 0) {
        const int r = song_calls::LoadFinished(layer, slot.handle);
        // 1 means loaded, -1 means failed, and anything else means still loading.
        if (r == -1) {
            app.log(QStringLiteral("  blockstate: error"));
            AbortSlotLoad(app, slot);
        } else if (r == 1) {
            app.log(QStringLiteral("  blockstate: success / nonblocked"));
        } else {
            app.log(QStringLiteral("  blockstate: waiting..."));
            if (AwaitLoad(app, slot.handle) == -1) {
                app.log(QStringLiteral("  blockstate: posterror"));
                AbortSlotLoad(app, slot);
            } else {
                app.log(QStringLiteral("  blockstate: success / nonblocked"));
            }
        }
    }
    return slot.handle != 0;
}

// Whether and how the new song crossfades with the old one.
void DecideStartCrossfade(Application& app, StartContext& c) {
    const Player& p = app.player;
    const Layer& layer = app.sound.layer;
    CrossfadeSituation& s = c.situation;
    s.settingIndex = CrossfadeIndexOf(app.settings.CrossfadeTime);
    s.newLength = c.length;
    s.newCountsPatterns = CountsPatterns(app, c.cls.kind);
    s.crossfade = c.crossfade;
    s.forced = c.request.forced;
    s.indexInUse = p.crossfadeIndexInUse;
    s.trackerLoopFlag = p.trackerLoopFlag;
    s.layerTimesTrackers = (layer.query(6) & 1) != 0;
    // The old song's fields are filled only when crossfading from a slot that exists; otherwise
    // they keep their defaults.
    if (c.crossfade && p.previousSlot >= 0) {
        const PlaybackSlot& old = app.player.slot(p.previousSlot);
        s.oldLength = old.length;
        s.oldPosition = song_calls::Position(layer, old.handle);
        s.oldIsStream = old.isStream;
        s.oldIsTracker = c.oldKind == kKindTracker;
        s.oldCountsPatterns = CountsPatterns(app, c.oldKind);
        s.oldTrackerFinished = s.oldIsTracker && song_calls::TrackerFinished(layer, old.handle);
    }
    c.decision = DecideCrossfade(p.tables, s);
    for (const QString& line : c.decision.log)
        app.log(line);
}

// In intro mode or with the End-after minutes, a song may start at a random place.
void ChooseRandomStart(Application& app, StartContext& c) {
    Player& p = app.player;
    const Settings& settings = app.settings;
    const bool msPositions = c.cls.kind == kKindStream || c.cls.kind == kKindCdAudio ||
                             (c.cls.kind == kKindTracker && TrackersInMs(app));
    // Intro mode counts only while RepeatMode is nonzero.
    const bool introOn = settings.IntroMode > 0 && settings.RepeatMode != 0;
    const int endAfter = EndAfterMinutes(settings, c.cls.kind);
    // In any of these cases c.offset stays 0 and the song starts from its beginning.
    if (c.isStream || !msPositions || !settings.RandomSeek || !(endAfter > 0 || introOn))
        return;
    // For example, IntroMode 15 reserves 15000 ms, and an end-after of 3 minutes reserves 180000
    // ms.
    const int reserve = introOn ? std::abs(settings.IntroMode) * 1000 : endAfter * 60000;
    const RandomStartPlan plan =
        PlanRandomStart(p.tables, c.length, c.situation.settingIndex, introOn, reserve, [&p](int n) {
            // A negative n is clamped to 0, so the draw then gives 0.
            return std::uniform_int_distribution<int>(0, std::max(n, 0))(p.random);
        });
    for (const QString& line : plan.log)
        app.log(line);
    c.offset = plan.offset;
}

// Starts the loaded song: silent for a crossfade, faded in from a random place, or at full volume.
void StartSlotPlaying(Application& app, StartContext& c, PlaybackSlot& slot) {
    const Layer& layer = app.sound.layer;
    const Settings& settings = app.settings;
    // RepeatMode 0 has the engine loop the song.
    const bool loop = settings.RepeatMode == 0;
    // The engine takes the pan of a tracker module as its stereo separation, and of any other song as its
    // balance, which must stay centred.
    const bool module = c.cls.kind == kKindTracker && !IsMidiFile(c.path);
    const int pan = module ? settings.TrackerPanSeperation : 0;
    slot.tear = Tear{};
    // In continuous mode the next song is to follow this one's last frame: its end is posted as early as
    // the engine can, so that the next song is open and started before that frame is heard.
    song_calls::SetEndNotice(layer, settings.EndSongMode == 0 ? kContinuousEndNoticeMs : kEndNoticeMs);
    // A silent start uses volume 0 and level 0, so a later ramp raises it.
    if (c.crossfade || c.request.startSilent) {
        song_calls::Play(layer, slot.handle, 0, loop, pan, c.request.startPaused);
        slot.tear.level = 0;
    } else if (c.request.startPaused || c.offset == 0) {
        song_calls::Play(layer, slot.handle, settings.Volume, loop, pan, c.request.startPaused);
        slot.tear.level = 1;
    } else {
        song_calls::Play(layer, slot.handle, 0, loop, pan, false);
        // The seek adds the same second that PlanRandomStart kept back, and the 2 s ramp fades the
        // song in from there.
        song_calls::Seek(layer, slot.handle, c.offset + 1000);
        slot.tear.level = 0;
        // nextSlot is still the slot being started here. MakeCurrent moves it to currentSlot
        // afterwards, so this call must come first.
        StartTear(app, app.player.nextSlot, c.cls.exclusiveClass, TearType::FadeIn, 0, kRandomStartFadeMs, 1);
    }
}

// The slot becomes the current song: its name and title for the displays, the stream commands.
void MakeCurrent(Application& app, StartContext& c, PlaybackSlot& slot) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    // nextSlot stays -1 until SongStart reserves a new one after the crossfade is set up.
    p.currentSlot = p.nextSlot;
    p.nextSlot = -1;
    p.currentKind = c.cls.kind;
    p.paused = c.request.startPaused;
    slot.kind = c.cls.kind;
    slot.length = c.length;

    if (c.isStream) {
        slot.isStream = true;
        QString title = c.streamLines.value(1);
        // A homepage is taken only when a title line is given. Without a title, the location is
        // shown as the title.
        p.currentStreamHomepage = title.isEmpty() ? QString() : c.streamLines.value(2);
        if (title.isEmpty())
            title = c.streamLines.value(0);
        p.currentStreamTitle = title;
        p.currentTitle = title;
        p.currentStream = c.request.streamText;
        app.commands.enable(kRestartRadioCommand, true);
        app.commands.enable(kOpenHomepageCommand, app.shell.urlInputAllowed);
        slot.name = c.request.streamText;
        slot.title = title;
    } else {
        p.currentTitle = pl.rows.title(pl.curItem);
        pl.currentSongPath = c.path;
        pl.currentSongTitle = p.currentTitle;
        slot.name = c.path;
        slot.title = p.currentTitle;
    }
    p.position = 0;
}

// The history, the view following the song, and the crossfade's two ramps.
void FollowAndCrossfade(Application& app, StartContext& c, const CrossfadeRow& row) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    app.log(QStringLiteral("  adding to last played song list"));
    ResetPatternHistory(app);
    if (!c.isStream) {
        AddToPreviousSongs(app);
        if (app.settings.FollowSong && pl.view().selectedCount() < 2 &&
            pl.view().caretIndex() != pl.curItem) {
            pl.view().selectAndScroll(pl.curItem, false);
            // Deletion is blocked while the view follows: for a crossfade, as long as its delay
            // and fade plus one second; otherwise 1725 ms.
            pl.deleteLock.request(app.clock.steadyMs(),
                                  c.crossfade ? row.fadeLength + row.fadeDelay + 1000 : kFollowLockPlainMs);
        }
    }

    if (c.crossfade && p.previousSlot >= 0) {
        app.log(QStringLiteral("  initializing crossfade tear"));
        // Pattern-counting trackers are placed at position 1; other songs go to the random offset
        // plus one second, as in StartSlotPlaying.
        const int seekTo = CountsPatterns(app, c.cls.kind) ? 1 : c.offset + 1000;
        PlaybackSlot& old = p.slot(p.previousSlot);
        // An old song with no ramp running plays at full level, so the crossfade-out starts from
        // 1.
        if (!old.tear.active())
            old.tear.level = 1;
        const PlaybackSlot& current = p.slot(p.currentSlot);
        // If the seek fails, both ramps begin a second later and the fade-in lasts a second
        // longer. With fade 5000 and delay 2000, the new song ramps from 1000 over 6000 ms and the
        // old one from 3000 over 5000 ms.
        const int late = c.isStream || song_calls::Seek(app.sound.layer, current.handle, seekTo) ? 0 : 1000;
        StartTear(app, p.currentSlot, c.cls.exclusiveClass, TearType::CrossfadeIn, late,
                  row.fadeLength + late, 1);
        StartTear(app, p.previousSlot, c.oldClass, TearType::CrossfadeOut, row.fadeDelay + late,
                  row.fadeLength, 0);
    }
}

} // namespace

bool SongStart(Application& app, const SongStartRequest& request) {
    Player& p = app.player;
    Playlist& pl = app.playlist;

    // Only a busy shell may start a song. Otherwise an error box is shown and playback is left as
    // it is.
    if (!app.shell.busy) {
        app.ports.dialogs.messageBox(QStringLiteral("please report me"), QStringLiteral("Error 200510-2"),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    StartContext c(request);
    // Two slots hold only the song that plays and the one that comes: no room for a fade or crossfade.
    c.fade = request.fadeOld && app.settings.Fading && app.sound.slotCount > 2;
    c.isStream = !request.streamText.isEmpty();

    // A returned value ends the start with that result; nullopt lets it go on.
    if (const std::optional<bool> ended = StopForStart(app, c))
        return *ended;
    if (const std::optional<bool> ended = ClassifyForStart(app, c))
        return *ended;

    app.log(QStringLiteral("  initializing free tear..."));
    // 2 marks a stream connecting and 1 a file loading; finish resets it to 0.
    p.loadingState = c.isStream ? 2 : 1;
    p.connectingStream = request.streamText;
    // With keepOnFailure, the old stream stays the current one until the new one connects.
    if (c.isStream && !request.keepOnFailure)
        p.currentStream = request.streamText;
    RefreshPlayerStateDisplay(app);
    if (app.settings.BlockIDEWhileLoading)
        app.pump.pumpMessages();

    WaitForRoom(app, c.cls.exclusiveClass);
    // Stamped after waiting for room, so CompensateTears shifts the ramps by the load time alone.
    const std::uint32_t t0 = TickStamp(app.clock);
    app.log(QStringLiteral("  loading..."));
    // A slot reserved after the previous start is reused; otherwise one is reserved now.
    if (p.nextSlot < 0)
        p.nextSlot = ReserveSlot(app);
    PlaybackSlot& slot = p.slot(p.nextSlot);

    // Every exit after loadingState is set goes through here, so the display does not stay in a
    // loading state.
    const auto finish = [&app](bool r) {
        app.player.loadingState = 0;
        RefreshPlayerStateDisplay(app);
        app.log(QStringLiteral("  finished (short)"));
        return r;
    };

    if (!LoadIntoSlot(app, c, slot, t0)) {
        app.log(QStringLiteral("  loading failed (") + c.path + QLatin1Char(')'));
        // The row of a file that failed to load goes to missingSongCheck, when one is set.
        if (!c.isStream && p.missingSongCheck)
            p.missingSongCheck(pl.curItem);
        return finish(false);
    }

    app.log(QStringLiteral("  load successfull"));
    if (KeepsOldUntilLoaded(c) && p.songLoaded() && !(c.crossfade && p.playing)) {
        // Connected: now the old song gives way. Two streams never sound together.
        app.log(QStringLiteral("!Stopped3"));
        // The old song fades only when the classes differ. A song of the same exclusive class
        // stops at once.
        StopPlayback(app, c.fade && p.currentClass != c.cls.exclusiveClass);
    }
    c.length = song_calls::Length(app.sound.layer, slot.handle);
    app.log(QStringLiteral("  determing crossfade duration (songlength: ") + QString::number(c.length) +
            QLatin1Char(')'));
    DecideStartCrossfade(app, c);
    using Outcome = CrossfadeDecision::Outcome;
    switch (c.decision.outcome) {
    case Outcome::QueueTooShort:
    case Outcome::QueueRetime:
        // The new song is dropped, but its slot stays reserved as nextSlot with handle 0, ready
        // for the queued start.
        AbortSlotLoad(app, slot);
        if (c.decision.outcome == Outcome::QueueRetime)
            p.crossfadeIndexInUse = c.decision.i;
        if (!c.isStream)
            QueueCurrentRow(app);
        // Only a song too short to crossfade is marked as failed. A retimed one is queued with the
        // new crossfade index.
        p.failedCrossfadeQueued = c.decision.outcome == Outcome::QueueTooShort;
        return finish(true);
    case Outcome::JustAdvance:
        // Advances without a crossfade: the old song stops, fading if allowed, and the new one
        // starts plainly.
        StopPlayback(app, c.fade);
        c.crossfade = false;
        break;
    case Outcome::Crossfade:
    case Outcome::NoCrossfade:
        break;
    }
    // The crossfade row the decision chose; FollowAndCrossfade takes its fade length and delay
    // from it.
    const CrossfadeRow& row = p.tables.ms[static_cast<std::size_t>(c.decision.e)];

    if (!c.isStream) {
        // Paths are compared case-insensitively, so the same file started twice in a row is logged
        // once.
        const QString upper = c.path.toUpper();
        if (upper != app.playLog.lastLoggedSong) {
            app.playLog.logPlay(c.path);
            app.playLog.lastLoggedSong = upper;
        }
    }
    // A stream shows kStreamLengthShown instead of the length the layer gave.
    p.currentLength = c.isStream ? kStreamLengthShown : c.length;
    app.log(QStringLiteral("  starting playback..."));
    // Order matters here. The random start needs the crossfade's setting index, playing uses
    // nextSlot before MakeCurrent moves it to currentSlot, and the ramps need currentSlot set.
    ChooseRandomStart(app, c);
    StartSlotPlaying(app, c, slot);
    MakeCurrent(app, c, slot);
    FollowAndCrossfade(app, c, row);

    p.currentClass = c.cls.exclusiveClass;
    // The slot for the following song; -1 when every slot is taken.
    p.nextSlot = ReserveSlot(app);
    // -1 marks that no position has been seen yet for the new song.
    p.lastPosition = -1;
    p.crossfadeIndexInUse = c.decision.indexInUse;
    p.failedCrossfadeQueued = false;
    RefreshPlayerStateDisplay(app);
    p.songStartTime = app.clock.steadyMs();
    p.lastProgress = TickStamp(app.clock);
    // A forced start remembers which slot it forced.
    if (request.forced) {
        p.startForced = true;
        p.forcedSlot = p.currentSlot;
    }
    app.log(QStringLiteral("  playback successfull"));
    return finish(true);
}

} // namespace tarnel
