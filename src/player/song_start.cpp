#include "player/song_start.h"

#include "app/application.h"
#include "player/crossfade_decision.h"
#include "player/end_after.h"
#include "player/layer_song_calls.h"
#include "player/pattern_history.h"
#include "player/random_start_position.h"
#include "player/slot_reservation.h"
#include "player/song_classification.h"
#include "player/start_flags.h"
#include "player/start_tear.h"
#include "player/stop_playback.h"
#include "player/wait_for_room.h"
#include "playlist/next_song.h"
#include "playlist/previous_songs.h"

#include <QRegularExpression>
#include <cstdlib>

namespace tarnel {

namespace {

bool IsMidiFile(const QString& path) {
    const QString ext = path.section(QLatin1Char('.'), -1).toLower();
    return ext == u"mid" || ext == u"midi" || ext == u"rmi" || ext == u"kar";
}

constexpr int kLoadPollMs = 25;
constexpr int kLoadAskEveryMs = 200;
constexpr int kRandomStartFadeMs = 2000;
constexpr int kStreamLengthShown = 100;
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
        if (waited % kLoadAskEveryMs != 0)
            continue;
        const int r = song_calls::LoadFinished(app.sound.layer, handle);
        if (r != 0)
            return r;
    }
}

// Ramps that ran during a blocking load continue from where they were instead of jumping.
void CompensateTears(Application& app, std::uint32_t since) {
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
    r.fadeOld = (f & kStartFadeOld) != 0;
    r.startSilent = (f & kStartSilent) != 0;
    r.crossfade = (f & kStartCrossfade) != 0;
    r.forced = (f & kStartForced) != 0;
    r.startPaused = (f & kStartPaused) != 0;
    r.streamText = streamText;
    return r;
}

bool SongStart(Application& app, const SongStartRequest& request) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    const Layer& layer = app.sound.layer;
    const Settings& settings = app.settings;
    const auto log = [&app](const QString& text) { app.log(text); };

    if (!app.shell.busy) {
        app.ports.dialogs.messageBox(QStringLiteral("please report me"), QStringLiteral("Error 200510-2"),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    // Two slots hold only the song that plays and the one that comes: no room for a fade or crossfade.
    const bool roomToFade = app.sound.slotCount > 2;
    bool fade = request.fadeOld && settings.Fading && roomToFade;
    const bool isStream = !request.streamText.isEmpty();

    if (!isStream) {
        if (pl.count() > 0) {
            if (pl.curItem < 0 || pl.curItem >= pl.count() || !pl.rows.isSong(pl.curItem)) {
                log(QStringLiteral("  finished (regular)"));
                return false;
            }
        } else {
            if (p.songLoaded()) {
                log(QStringLiteral("!Stopped2"));
                StopPlayback(app, fade && !p.paused);
                p.playing = false;
                ClearNextSong(app);
            }
            log(QStringLiteral("  finished (regular)"));
            return true;
        }
    }

    bool crossfade = request.crossfade && roomToFade;
    if (p.songLoaded() && !(crossfade && p.playing)) {
        log(QStringLiteral("!Stopped3"));
        StopPlayback(app, fade);
    }
    if (!p.songLoaded()) {
        fade = false;
        crossfade = false;
    }
    p.previousSlot = p.currentSlot;
    const int oldKind = p.currentKind;
    const int oldClass = p.currentClass;

    app.pump.pumpMessages();
    if (!p.playing) {
        if (pl.curItem >= 0 && pl.curItem < pl.count()) {
            log(QStringLiteral("Current song: ") + pl.rows.path(pl.curItem));
            if (settings.FollowSong && pl.view().selectedCount() < 2)
                pl.view().selectAndScroll(pl.curItem, false);
        }
        log(QStringLiteral("  finished (regular)"));
        return true;
    }

    const QStringList streamLines = request.streamText.split(QRegularExpression(QStringLiteral("[\r\n]")));
    const QString path = isStream ? streamLines.value(0) : pl.rows.path(pl.curItem);
    log((isStream ? QStringLiteral("PlayStream: ") : QStringLiteral("Playitem: ")) + path);

    const SongClass cls =
        isStream ? ClassifyStream() : ClassifySong(path, app.sound.types, layer.query(9) != 0);
    if (!cls.valid) {
        log(QStringLiteral("  invalid cd track id"));
        return false;
    }

    if (cls.exclusiveClass != kClassNone && cls.exclusiveClass == p.currentClass && crossfade &&
        p.songLoaded()) {
        if (!request.forced) {
            log(QStringLiteral("  cannot crossfade from CD audio to CD audio, playing after current song"));
            log(QStringLiteral("  setting as next song"));
            QueueCurrentRow(app);
            log(QStringLiteral("  done"));
            return true;
        }
        log(QStringLiteral("!Stopped1"));
        StopPlayback(app, true, true);
        crossfade = false;
    }

    log(QStringLiteral("  initializing free tear..."));
    p.loadingState = isStream ? 2 : 1;
    if (isStream)
        p.currentStream = request.streamText;
    RefreshPlayerStateDisplay(app);
    if (settings.BlockIDEWhileLoading)
        app.pump.pumpMessages();

    WaitForRoom(app, cls.exclusiveClass);
    const std::uint32_t t0 = TickStamp(app.clock);
    log(QStringLiteral("  loading..."));
    if (p.nextSlot < 0)
        p.nextSlot = ReserveSlot(app);
    PlaybackSlot& slot = p.slot(p.nextSlot);

    int flags = settings.BlockIDEWhileLoading ? 0 : kLoadNoBlocking;
    if (!isStream && settings.CheckAccurateStreams)
        flags |= kLoadExactLength;
    slot.handle = song_calls::LoadSong(layer, isStream ? 4 : cls.kind, path, flags);
    log(QStringLiteral("  compensating tears for delay"));
    CompensateTears(app, t0);

    bool result = false;
    auto finish = [&](bool r) {
        p.loadingState = 0;
        RefreshPlayerStateDisplay(app);
        log(QStringLiteral("  finished (short)"));
        return r;
    };
    auto abortLoad = [&] {
        song_calls::AbortLoad(layer, slot.handle);
        slot.handle = 0;
    };

    if (slot.handle != 0) {
        const int r = song_calls::LoadFinished(layer, slot.handle);
        if (r == -1) {
            log(QStringLiteral("  blockstate: error"));
            abortLoad();
        } else if (r == 1) {
            log(QStringLiteral("  blockstate: success / nonblocked"));
        } else {
            log(QStringLiteral("  blockstate: waiting..."));
            if (AwaitLoad(app, slot.handle) == -1) {
                log(QStringLiteral("  blockstate: posterror"));
                abortLoad();
            } else {
                log(QStringLiteral("  blockstate: success / nonblocked"));
            }
        }
    }
    if (slot.handle == 0) {
        log(QStringLiteral("  loading failed (") + path + QLatin1Char(')'));
        if (!isStream && p.missingSongCheck)
            p.missingSongCheck(pl.curItem);
        return finish(false);
    }

    log(QStringLiteral("  load successfull"));
    const int length = song_calls::Length(layer, slot.handle);
    log(QStringLiteral("  determing crossfade duration (songlength: ") + QString::number(length) +
        QLatin1Char(')'));

    CrossfadeSituation situation;
    situation.settingIndex = CrossfadeIndexOf(settings.CrossfadeTime);
    situation.newLength = length;
    situation.newCountsPatterns = CountsPatterns(app, cls.kind);
    situation.crossfade = crossfade;
    situation.forced = request.forced;
    situation.indexInUse = p.crossfadeIndexInUse;
    situation.trackerLoopFlag = p.trackerLoopFlag;
    situation.layerTimesTrackers = (layer.query(6) & 1) != 0;
    if (crossfade && p.previousSlot >= 0) {
        const PlaybackSlot& old = p.slot(p.previousSlot);
        situation.oldLength = old.length;
        situation.oldPosition = song_calls::Position(layer, old.handle);
        situation.oldIsStream = old.isStream;
        situation.oldIsTracker = oldKind == kKindTracker;
        situation.oldCountsPatterns = CountsPatterns(app, oldKind);
        situation.oldTrackerFinished =
            situation.oldIsTracker && song_calls::TrackerFinished(layer, old.handle);
    }
    const CrossfadeDecision decision = DecideCrossfade(p.tables, situation);
    for (const QString& line : decision.log)
        log(line);
    using Outcome = CrossfadeDecision::Outcome;
    switch (decision.outcome) {
    case Outcome::QueueTooShort:
    case Outcome::QueueRetime:
        abortLoad();
        if (decision.outcome == Outcome::QueueRetime)
            p.crossfadeIndexInUse = decision.i;
        if (!isStream)
            QueueCurrentRow(app);
        p.failedCrossfadeQueued = decision.outcome == Outcome::QueueTooShort;
        return finish(true);
    case Outcome::JustAdvance:
        StopPlayback(app, fade);
        crossfade = false;
        break;
    case Outcome::Crossfade:
    case Outcome::NoCrossfade:
        break;
    }
    const CrossfadeRow& row = p.tables.ms[static_cast<std::size_t>(decision.e)];

    if (!isStream) {
        const QString upper = path.toUpper();
        if (upper != app.playLog.lastLoggedSong) {
            app.playLog.logPlay(path);
            app.playLog.lastLoggedSong = upper;
        }
    }
    p.currentLength = isStream ? kStreamLengthShown : length;
    log(QStringLiteral("  starting playback..."));

    int offset = 0;
    const bool msPositions = cls.kind == kKindStream || cls.kind == kKindCdAudio ||
                             (cls.kind == kKindTracker && TrackersInMs(app));
    const bool introOn = settings.IntroMode > 0 && settings.RepeatMode != 0;
    const int endAfter = EndAfterMinutes(settings, cls.kind);
    if (!isStream && msPositions && settings.RandomSeek && (endAfter > 0 || introOn)) {
        const int reserve = introOn ? std::abs(settings.IntroMode) * 1000 : endAfter * 60000;
        const RandomStartPlan plan =
            PlanRandomStart(p.tables, length, situation.settingIndex, introOn, reserve, [&p](int n) {
                return std::uniform_int_distribution<int>(0, std::max(n, 0))(p.random);
            });
        for (const QString& line : plan.log)
            log(line);
        offset = plan.offset;
    }

    const bool loop = settings.RepeatMode == 0;
    // The engine takes the pan of a tracker module as its stereo separation, and of any other song as its
    // balance, which must stay centred.
    const bool module = cls.kind == kKindTracker && !IsMidiFile(path);
    const int pan = module ? settings.TrackerPanSeperation : 0;
    slot.tear = Tear{};
    if (crossfade || request.startSilent) {
        song_calls::Play(layer, slot.handle, 0, loop, pan, request.startPaused);
        slot.tear.level = 0;
    } else if (request.startPaused || offset == 0) {
        song_calls::Play(layer, slot.handle, settings.Volume, loop, pan, request.startPaused);
        slot.tear.level = 1;
    } else {
        song_calls::Play(layer, slot.handle, 0, loop, pan, false);
        song_calls::Seek(layer, slot.handle, offset + 1000);
        slot.tear.level = 0;
        StartTear(app, p.nextSlot, cls.exclusiveClass, TearType::FadeIn, 0, kRandomStartFadeMs, 1);
    }

    p.currentSlot = p.nextSlot;
    p.nextSlot = -1;
    p.currentKind = cls.kind;
    p.paused = request.startPaused;
    slot.kind = cls.kind;
    slot.length = length;

    if (isStream) {
        slot.isStream = true;
        QString title = streamLines.value(1);
        p.currentStreamHomepage = title.isEmpty() ? QString() : streamLines.value(2);
        if (title.isEmpty())
            title = streamLines.value(0);
        p.currentStreamTitle = title;
        p.currentTitle = title;
        p.currentStream = request.streamText;
        app.commands.enable(kRestartRadioCommand, true);
        app.commands.enable(kOpenHomepageCommand, !app.shell.kiosk);
        slot.name = request.streamText;
        slot.title = title;
    } else {
        p.currentTitle = pl.rows.title(pl.curItem);
        pl.currentSongPath = path;
        pl.currentSongTitle = p.currentTitle;
        slot.name = path;
        slot.title = p.currentTitle;
    }
    p.position = 0;

    log(QStringLiteral("  adding to last played song list"));
    ResetPatternHistory(app);
    if (!isStream) {
        AddToPreviousSongs(app);
        if (settings.FollowSong && pl.view().selectedCount() < 2 && pl.view().caretIndex() != pl.curItem) {
            pl.view().selectAndScroll(pl.curItem, false);
            pl.deleteLock.request(app.clock.steadyMs(),
                                  crossfade ? row.fadeLength + row.fadeDelay + 1000 : kFollowLockPlainMs);
        }
    }

    if (crossfade && p.previousSlot >= 0) {
        log(QStringLiteral("  initializing crossfade tear"));
        const int seekTo = CountsPatterns(app, cls.kind) ? 1 : offset + 1000;
        PlaybackSlot& old = p.slot(p.previousSlot);
        if (!old.tear.active())
            old.tear.level = 1;
        const int late = isStream || song_calls::Seek(layer, slot.handle, seekTo) ? 0 : 1000;
        StartTear(app, p.currentSlot, cls.exclusiveClass, TearType::CrossfadeIn, late, row.fadeLength + late,
                  1);
        StartTear(app, p.previousSlot, oldClass, TearType::CrossfadeOut, row.fadeDelay + late, row.fadeLength,
                  0);
    }

    p.currentClass = cls.exclusiveClass;
    p.nextSlot = ReserveSlot(app);
    p.lastPosition = -1;
    p.crossfadeIndexInUse = decision.indexInUse;
    p.failedCrossfadeQueued = false;
    RefreshPlayerStateDisplay(app);
    p.songStartTime = app.clock.steadyMs();
    p.lastProgress = TickStamp(app.clock);
    if (request.forced) {
        p.startForced = true;
        p.forcedSlot = p.currentSlot;
    }
    log(QStringLiteral("  playback successfull"));
    result = true;
    return finish(result);
}

} // namespace tarnel
