/*
 * Decides what follows a song's end. It may remove the played song and refresh an emptied
 * playlist. In Continuous mode with RepeatMode 0 it may restart the same song; otherwise it
 * branches by EndSongMode into a crossfade, stop after each, the MiniDisk pause or a plain
 * advance. An empty playlist stops playback. endProcessing stays set for the whole run and is
 * cleared on both return paths.
 */
#include "player/end_of_song.h"

#include "app/application.h"
#include "player/fade_timer.h"
#include "player/start_flags.h"
#include "player/stop_playback.h"
#include "playlist/remove_current_song.h"
#include "playlist/song_advance.h"
#include "playlist/song_lookup.h"

namespace tarnel {

namespace {

// Silence held after the MiniDisk stop, with the end highlighted.
constexpr int kMiniDiskPauseMs = 2500;
// Message pumping step between fade timer steps while MiniDisk waits for the tears to end.
constexpr int kWaitStepMs = 25;
constexpr int kFollowLockMs = 1725;

enum EndSongMode { kContinuous = 0, kCrossfading = 1, kMiniDisk = 2, kStopAfterEach = 3 };

// The same test as FadeTimerBusy.
bool AnyTearActive(Application& app) {
    for (int i = 0; i < app.sound.slotCount; ++i)
        if (app.player.slot(i).tear.active())
            return true;
    return false;
}

// Runs `work` inside the busy state, leaving it as it was found.
template <typename Work> void Busy(Application& app, Work work) {
    // Only the call that turned busy on turns it off, so nesting inside an outer busy state keeps
    // it.
    const bool was = app.shell.busy;
    if (!was)
        app.setBusy(true);
    work();
    if (!was)
        app.setBusy(false);
}

} // namespace

void EndOfSongProcessing(Application& app, const SongEnding& e) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    const Settings& settings = app.settings;
    app.log(QStringLiteral("Postprocessing song"));
    p.endProcessing = true;

    // The song stays when the queued next song is this very row, since removing it would take the
    // queued song away.
    if (settings.RemovePlayedSongs && settings.RepeatMode != 0 && !e.introOrUserEnd && !e.endCommand &&
        !(pl.next.queued() && pl.next.row == pl.curItem))
        RemoveCurrentSong(app, false);
    // The refresh may refill the playlist, so the count is checked again below.
    if (pl.count() == 0 && pl.autoRefresh().hasDirectories())
        pl.autoRefresh().perform(AutoRefreshCause::RanEmpty);

    if (pl.count() > 0) {
        const int mode = settings.EndSongMode;
        if (mode == kContinuous && settings.RepeatMode == 0 && !e.crossfadeNow && !e.introOrUserEnd &&
            !p.paused && p.playing && !pl.next.queued()) {
            const int row = FindSongByPath(pl, {});
            // A result of 0 is only taken when row 0 is a song whose path matches the current one,
            // ignoring case.
            if (row != 0 || (pl.count() > 0 && pl.rows.isSong(0) &&
                             pl.rows.path(0).compare(pl.currentSongPath, Qt::CaseInsensitive) == 0)) {
                pl.curItem = row;
                RestartSong(app);
                p.songStartTime = app.clock.steadyMs();
                if (settings.FollowSong && pl.view().selectedCount() <= 1) {
                    pl.view().selectAndScroll(row, false);
                    // Following only moves the selection when at most one row is selected, so a
                    // multi-selection is kept.
                    pl.deleteLock.request(app.clock.steadyMs(), kFollowLockMs);
                }
                p.endProcessing = false;
                return;
            }
        }
        const bool userInitiated = e.endAfter || e.introOrUserEnd;
        if (mode == kCrossfading && e.crossfadeNow) {
            PlayNextCommand(app, userInitiated, +1, kStartCrossfade);
        } else if (mode == kStopAfterEach && !e.endCommand) {
            // Playing and auto-play are cleared before the next row is chosen; the loaded song is
            // then stopped inside the busy state.
            p.playing = false;
            p.autoPlayArmed = false;
            PlayNextCommand(app, false, +1, 0);
            Busy(app, [&] {
                if (p.songLoaded())
                    StopPlayback(app, e.crossfadeNow);
            });
        } else {
            if (mode == kMiniDisk) {
                Busy(app, [&] {
                    if (p.songLoaded())
                        StopPlayback(app, e.crossfadeNow);
                    app.ports.display.highlightEndSong(true);
                    // The fade timer is stepped here by hand while messages are pumped in 25 ms
                    // steps, so the tears run out before the 2.5 s pause.
                    while (AnyTearActive(app)) {
                        FadeTimerStep(app);
                        app.pump.pumpMessagesFor(kWaitStepMs);
                    }
                    app.pump.pumpMessagesFor(kMiniDiskPauseMs);
                    app.ports.display.highlightEndSong(false);
                });
                PlayNextCommand(app, false, +1, 0);
            } else {
                p.paused = false;
                PlayNextCommand(app, false, +1, e.crossfadeNow ? kStartFadeOld : 0);
            }
        }
    } else {
        Busy(app, [&] {
            if (p.songLoaded())
                StopPlayback(app, e.crossfadeNow && !p.paused);
            p.playing = false;
            p.paused = false;
        });
    }
    p.endProcessing = false;
}

} // namespace tarnel
