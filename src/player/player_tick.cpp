/*
 * Runs the player's per-tick song checks. CheckSong reads the current position and picks the
 * stream, tracker or millisecond checks. These end a song through EndOfSongProcessing when it
 * finished, stalled, fell silent or reached its crossfade window. CheckIntroAndEndAfter ends songs
 * by elapsed wall time, and CheckAutoPlay retries playback once a minute while armed and nothing
 * plays. Every ending goes through EndSong, whose flags choose an immediate crossfade, an intro or
 * user end, or an end-after end.
 */
#include "player/player_tick.h"

#include "app/application.h"
#include "player/end_after.h"
#include "player/end_of_song.h"
#include "player/layer_song_calls.h"
#include "player/transport.h"

#include <algorithm>

namespace tarnel {

namespace {

// Auto play is retried once per 60000 ms of steady time.
constexpr std::int64_t kAutoPlayEveryMs = 60000;
// A stream reporting no position for over 8000 ms is reconnected or ended.
constexpr std::uint32_t kStreamSilenceMs = 8000;
// A song whose position has not changed for over 1000 ms counts as stalled.
constexpr std::uint32_t kStallMs = 1000;

void EndSong(Application& app, bool crossfadeNow = false, bool introOrUserEnd = false,
             bool endAfter = false) {
    SongEnding e;
    e.crossfadeNow = crossfadeNow;
    e.introOrUserEnd = introOrUserEnd;
    e.endAfter = endAfter;
    EndOfSongProcessing(app, e);
}

void CheckStream(Application& app) {
    Player& p = app.player;
    const std::int32_t handle = p.current()->handle;
    const int position = song_calls::Position(app.sound.layer, handle);
    const std::uint32_t now = TickStamp(app.clock);
    // Any progress, or being paused, resets the silence clock and refreshes the stream
    // information.
    if (position > 0 || p.paused) {
        p.lastProgress = now;
        app.ports.display.streamInfoChanged();
    } else if (TickElapsed(p.lastProgress, now) > kStreamSilenceMs && !p.endProcessing && !app.shell.busy) {
        const bool restarted = p.reconnectStream && p.reconnectStream();
        if (!restarted)
            EndSong(app);
        return;
    }
    // A negative layer position is shown as 0.
    p.position = std::max(position, 0);
    app.ports.display.songTimeChanged();
}

// The song checks of a tracker module; true when the song was ended.
bool CheckTracker(Application& app, int position, bool checksAllowed, bool crossfadeAllowed) {
    Player& p = app.player;
    const Layer& layer = app.sound.layer;
    const LayerFunctions& fn = layer.fn();
    const std::int32_t handle = p.current()->handle;
    // Bits of the layer's answer decide the path. Without bit 1, only the finished check runs. Bit
    // 4 reads the pattern from the layer; otherwise the position is the pattern. Bit 8 without bit
    // 4 enables the per-pattern time window.
    const int caps = layer.query(6);
    // The crossfade index is clamped into the table, so an out-of-range setting uses the first or
    // last row.
    const auto u = static_cast<std::size_t>(std::clamp(p.crossfadeIndexInUse, 0, kCrossfadeRows - 1));
    const CrossfadeRow& ms = p.tables.ms[u];
    const CrossfadeRow& pat = p.tables.patterns[u];

    // A finished module ends only when checks are allowed, so a paused or busy tick lets it be.
    if (song_calls::TrackerFinished(layer, handle) && checksAllowed) {
        EndSong(app);
        return true;
    }
    if ((caps & 1) == 0)
        return false;
    int pattern = 0;
    if ((caps & 4) != 0) {
        pattern = fn.MusicGetPattern ? fn.MusicGetPattern(handle) : 0;
    } else {
        pattern = position;
        const int remaining = p.currentLength - position;
        // The pattern window includes both ends. Example with a low bound of 2 and a high bound of
        // 4: length 40 at pattern 37 leaves 3 and crossfades now.
        if (crossfadeAllowed && p.currentLength > pat.minimumLength && remaining >= pat.windowLow &&
            remaining <= pat.windowHigh) {
            EndSong(app, true);
            return true;
        }
    }
    if (pattern != p.patternHistory.lastPattern) {
        p.patternHistory.lastPattern = pattern;
        // Revisiting a played pattern marks a tracker loop. With crossfading, a non-single repeat
        // mode and songs or auto-refresh directories to follow, the loop ends the song at once.
        if (p.patternHistory.markPlayed(pattern)) {
            p.trackerLoopFlag = true;
            const Playlist& pl = app.playlist;
            if (app.settings.EndSongMode == 1 && checksAllowed && app.settings.RepeatMode != 0 &&
                (pl.count() > 0 || app.playlist.autoRefresh().hasDirectories())) {
                EndSong(app, true);
                return true;
            }
        }
    }
    if ((caps & (1 | 8)) == (1 | 8) && (caps & 4) == 0 && fn.MusicTime && fn.MusicGetPatterns) {
        // Milliseconds per pattern, so the time windows apply.
        const std::int64_t perPattern = fn.MusicTime(handle);
        // Example: 5000 ms per pattern and 20 patterns give 100000 total; at pattern 18, 10000 ms
        // are left.
        const std::int64_t total = perPattern * fn.MusicGetPatterns(handle);
        const std::int64_t left = total - pattern * perPattern;
        // Unlike the pattern window, the lower bound here is exclusive.
        if (crossfadeAllowed && total > ms.minimumLength && left > ms.windowLow && left <= ms.windowHigh) {
            EndSong(app, true);
            return true;
        }
    }
    return false;
}

void CheckMillisecondSong(Application& app, int position, bool checksAllowed, bool crossfadeAllowed) {
    Player& p = app.player;
    const std::uint32_t now = TickStamp(app.clock);
    if (!checksAllowed) {
        // A paused song never counts as stalled.
        p.lastPosition = position;
        p.lastProgress = now;
        return;
    }
    // Reaching exactly the song length ends it.
    if (position == p.currentLength) {
        EndSong(app);
        return;
    }
    if (position == p.lastPosition) {
        // The stamp keeps the time of the last change, so the stall is seen whatever the timer's jitter.
        if (TickElapsed(p.lastProgress, now) > kStallMs)
            EndSong(app);
        return;
    }
    p.lastPosition = position;
    p.lastProgress = now;
    const CrossfadeRow& row =
        p.tables.ms[static_cast<std::size_t>(std::clamp(p.crossfadeIndexInUse, 0, kCrossfadeRows - 1))];
    const int remaining = p.currentLength - position;
    // The remaining time must lie above the low bound and at most the high bound, in a song longer
    // than the row's minimum length.
    if (crossfadeAllowed && p.currentLength > row.minimumLength && remaining > row.windowLow &&
        remaining <= row.windowHigh)
        EndSong(app, true);
}

} // namespace

bool CheckIntroAndEndAfter(Application& app) {
    Player& p = app.player;
    const Settings& s = app.settings;
    const bool intro = s.IntroMode > 0;
    const int endAfter = EndAfterMinutes(s, p.currentKind);
    const PlaybackSlot* slot = p.current();
    // Needs a non-stream song that plays and is not paused, a non-empty playlist, a repeat mode
    // other than single, a running start time and intro or end-after turned on.
    if (p.endProcessing || !p.playing || app.playlist.count() == 0 || s.RepeatMode == 0 ||
        p.songStartTime < 0 || !(intro || endAfter > 0) || !p.songLoaded() || slot == nullptr ||
        slot->isStream || app.shell.busy || p.paused)
        return false;
    const std::int64_t elapsed = app.clock.steadyMs() - p.songStartTime;
    // IntroMode counts seconds: at 10, a song ends once more than 10000 ms have elapsed.
    if (intro && elapsed > std::int64_t{s.IntroMode} * 1000) {
        app.log(QStringLiteral("Timer event: Ending song (IntroMode)"));
        // The start time goes to -1 so the end fires once; further checks then stop at the
        // start-time test.
        p.songStartTime = -1;
        EndSong(app, true, true, false);
        return true;
    }
    // End-after counts minutes, by song kind: 3 ends the song after 180000 ms.
    if (endAfter > 0 && elapsed > std::int64_t{endAfter} * 60000) {
        app.log(QStringLiteral("Timer event: Ending song (End song after ... mins)"));
        p.songStartTime = -1;
        EndSong(app, true, false, true);
        return true;
    }
    return false;
}

AutoPlay CheckAutoPlay(Application& app) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    if (!app.settings.AutoPlay || !p.autoPlayArmed || p.paused || app.session.paused)
        return AutoPlay::NotTried;
    const std::int64_t now = app.clock.steadyMs();
    // While playing, and on the first armed check, the stamp only follows the clock, so a try
    // comes 60 s after playback stopped.
    if (p.playing || p.autoPlayStamp == Player::kNever) {
        p.autoPlayStamp = now;
        return AutoPlay::NotTried;
    }
    if (now - p.autoPlayStamp < kAutoPlayEveryMs)
        return AutoPlay::NotTried;
    app.log(app.autoRefresh.delayedPending
                ? QStringLiteral("Timer event: Attempting automatic playback (Delayed autorefresh)")
                : QStringLiteral("Timer event: Attempting automatic playback"));
    // With songs, play is started and the stamp is taken after it, so the next try waits a full
    // minute.
    if (pl.count() > 0) {
        TransportPlay(app);
        p.autoPlayStamp = app.clock.steadyMs();
        return AutoPlay::Tried;
    }
    // An empty playlist with auto-refresh directories refreshes instead and keeps the old stamp,
    // so the next tick may try again at once.
    if (pl.autoRefresh().hasDirectories()) {
        pl.autoRefresh().perform(AutoRefreshCause::AutoPlayEmpty);
        return AutoPlay::Refreshed;
    }
    // Nothing to play and nothing to refresh: the stamp is reset and the next try comes a minute
    // later.
    p.autoPlayStamp = now;
    return AutoPlay::Tried;
}

void CheckSong(Application& app) {
    Player& p = app.player;
    const PlaybackSlot* slot = p.current();
    if (!p.songLoaded() || slot == nullptr)
        return;
    if (slot->isStream) {
        CheckStream(app);
        return;
    }
    // Repeat single lets the sound system loop the song; with the playlist emptied under it, the song
    // must end where it ends instead of looping forever.
    if (app.settings.RepeatMode == 0 && app.playlist.count() == 0)
        song_calls::UpdateLooping(app.sound.layer, slot->handle, false);
    const Settings& s = app.settings;
    Playlist& pl = app.playlist;
    const int position = song_calls::Position(app.sound.layer, slot->handle);
    p.position = position;
    app.ports.display.songTimeChanged();

    // The failed-crossfade mark belongs to the song queued with it; once the queue is gone, so is the mark.
    if (!pl.next.queued())
        p.failedCrossfadeQueued = false;
    // Checks are held back during end processing, while busy and while paused; the position is
    // still read and shown.
    const bool checksAllowed = !p.endProcessing && !app.shell.busy && !p.paused;
    // Crossfades need end-song mode 1, songs still in the playlist, no failed crossfade queued,
    // and not repeat single on an exclusive class.
    const bool crossfadeAllowed = s.EndSongMode == 1 && checksAllowed && pl.count() > 0 &&
                                  !p.failedCrossfadeQueued &&
                                  !(s.RepeatMode == 0 && p.currentClass != kClassNone);
    if (p.currentKind == kKindTracker && CheckTracker(app, position, checksAllowed, crossfadeAllowed))
        return;
    // Non-trackers always get the millisecond checks. A tracker gets them only when the layer
    // reports its pattern separately, after the tracker checks did not end it.
    if (p.currentKind != kKindTracker || (app.sound.layer.query(6) & 4) != 0)
        CheckMillisecondSong(app, position, checksAllowed, crossfadeAllowed);
}

} // namespace tarnel
