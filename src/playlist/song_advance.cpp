/*
 * Moves the current playlist row and starts songs through the playlist's song-start port.
 * PlayNextCommand chooses first: on an automatic advance with RepeatMode 0 and nothing queued, it
 * starts the current row again after finding it by path; a backward step drops the queued song;
 * otherwise the queued next song is tried. When none of these starts a song, StepCurrent picks
 * rows one after another until a song starts, the list is empty or holds no songs, or the time
 * allowed runs out. The functions share curItem, the queued next row and path, and the current
 * song's path and title.
 */
#include "playlist/song_advance.h"

#include "app/application.h"
#include "playlist/next_song.h"
#include "playlist/random_pick.h"
#include "playlist/song_lookup.h"

namespace tarnel {

namespace {

// When this time passes, one more pass is allowed before giving up.
constexpr std::int64_t kGiveUpAfterMs = 3000;

// When nothing can be started, the player must not claim to be playing.
void StopTrying(Application& app) {
    SongStartPort& player = app.playlist.songStart();
    // The playing state is left only when no song is loaded.
    if (!player.songLoaded())
        player.leavePlayingState();
    ClearNextSong(app);
}

} // namespace

void StepCurrent(Application& app, int step, bool moveOnly, bool userInitiated, int startFlags) {
    Playlist& pl = app.playlist;
    SongStartPort& player = pl.songStart();
    if (pl.count() == 0)
        return;
    const std::int64_t started = app.clock.steadyMs();
    bool lastPass = false;
    for (;;) {
        // The count is read again on every pass, because a failed start can remove rows.
        const int count = pl.count();
        if (pl.rows.songCount() == 0) {
            StopTrying(app);
            return;
        }
        // Steps with wraparound. Adding count keeps a backward step from row 0 non-negative: (0 -
        // 1 + 5) % 5 is 4. The arithmetic is 64-bit.
        const int candidate = app.settings.RepeatMode == 2
                                  ? RandomPick(app)
                                  : static_cast<int>((std::int64_t{pl.curItem} + step + count) % count);
        // Recording a list to MiniDisk: once through, then stop.
        if (candidate == 0 && app.settings.EndSongMode == 2 && app.settings.RepeatMode == 1 &&
            !userInitiated) {
            if (player.isPlaying())
                player.stopPlayback();
            ClearNextSong(app);
            return;
        }
        // Set even on a folder row, so the next pass steps on from there.
        pl.curItem = candidate;
        if (pl.rows.isSong(candidate)) {
            if (moveOnly) {
                // Follows only while at most one row is selected, and holds the delete key back
                // for kFollowDeleteLockMs.
                if (app.settings.FollowSong && pl.view().selectedCount() < 2) {
                    pl.view().selectAndScroll(candidate, false);
                    pl.deleteLock.request(app.clock.steadyMs(), kFollowDeleteLockMs);
                }
                return;
            }
            // When the start fails, the loop moves on to the next candidate.
            if (player.startSong(candidate, startFlags))
                return;
        }
        if (app.clock.steadyMs() - started > kGiveUpAfterMs) {
            if (lastPass) {
                StopTrying(app);
                return;
            }
            lastPass = true;
        }
        // A failed start may have removed a missing file, down to nothing.
        if (pl.count() == 0) {
            StopTrying(app);
            return;
        }
    }
}

void PlayNextCommand(Application& app, bool userInitiated, int direction, int startFlags) {
    Playlist& pl = app.playlist;
    SongStartPort& player = pl.songStart();
    // Ignored while the application is busy or auto-refresh is reading.
    if (app.shell.busy || pl.autoRefresh().readingRunning())
        return;
    if (player.streamPlaying()) {
        player.stopStream();
        ClearNextSong(app);
    }
    // An empty list with auto-refresh folders is filled again before a row is chosen.
    if (pl.count() == 0 && pl.autoRefresh().hasDirectories())
        pl.autoRefresh().perform(AutoRefreshCause::RanEmpty);

    if (app.settings.RepeatMode == 0 && !pl.next.queued() && !userInitiated && pl.count() > 0) {
        const int kept = pl.curItem;
        if (pl.curItem >= pl.count())
            pl.curItem = 0;
        // When the row no longer holds the current song, the song is looked up by path. A result
        // of 0 also means not found, so the row is then kept.
        if (pl.rows.path(pl.curItem) != pl.currentSongPath) {
            const int found = FindSongByPath(pl, pl.currentSongPath);
            if (found != 0)
                pl.curItem = found;
        }
        if (player.startSong(pl.curItem, startFlags))
            return;
        // Falls back to StepCurrent from the row kept before the attempt.
        pl.curItem = kept;
    } else if (direction == -1) {
        if (pl.next.queued())
            ClearNextSong(app);
    } else if (pl.next.queued() && pl.count() > 0) {
        const int keptRow = pl.curItem;
        const QString keptPath = pl.currentSongPath;
        const QString keptTitle = pl.currentSongTitle;
        int row = pl.next.row;
        // A queued row that is out of range or stale is found again by path; failing that, the
        // current row is used.
        if (row >= pl.count() || pl.rows.path(row) != pl.next.path) {
            const int found = FindSongByPath(pl, pl.next.path);
            row = found != 0 ? found : pl.curItem;
        }
        // Path and title are saved before the attempt and put back if it fails, so StepCurrent
        // starts from the earlier song.
        ClearNextSong(app);
        pl.curItem = row;
        if (player.startSong(row, startFlags))
            return;
        ClearNextSong(app);
        pl.curItem = keptRow;
        pl.currentSongPath = keptPath;
        pl.currentSongTitle = keptTitle;
    }
    // Reached whenever no song has been started above.
    StepCurrent(app, direction, false, userInitiated, startFlags);
}

} // namespace tarnel
