/*
 * Removes the auto-refresh rows from the playlist at once, then arms a pending refresh that
 * CheckDelayedAutoRefresh runs after a minute of steady-clock time. The start records the time and
 * the player's transport stamp. Each check first drops the pending refresh if that stamp has
 * changed. CancelDelayedAutoRefresh clears it outright.
 */
#include "refresh/delayed_auto_refresh.h"

#include "app/application.h"
#include "player/stop_playback.h"
#include "playlist/add_commands.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/remove_items.h"
#include "playlist/song_lookup.h"
#include "refresh/auto_refresh.h"

namespace tarnel {

namespace {

// Sixty seconds, compared with the steady clock's milliseconds.
constexpr std::int64_t kDelayedAutoRefreshMs = 60000;

} // namespace

void StartDelayedAutoRefresh(Application& app) {
    AutoRefreshList& r = app.autoRefresh;
    Playlist& pl = app.playlist;
    if (r.directories.empty() || app.shell.busy || r.reading)
        return;
    if (app.player.playing) {
        const int current = FindSongByPath(pl, pl.currentSongPath);
        // A current song with no row (0) or one from an auto-refresh folder is stopped, since its
        // row goes away below.
        if (current == 0 || (pl.rows.flags(current) & kAutoRefreshItem) != 0)
            StopPlayback(app, true);
    }
    {
        app.setAutoDoing(true);
        ReadingStatus status(app);
        RemoveRowsByOrigin(app, true, true);
        CheckOldItems(app);
        pl.view().cleared();
        if (pl.count() > 0)
            BuildRows(app, 0);
        else
            pl.view().directoryStructureChanged();
        app.setAutoDoing(false);
    }
    // The removal shifts rows, so the caret is moved to the current song's new row if it survived.
    if (const int current = FindSongByPath(pl, pl.currentSongPath); current != 0) {
        pl.curItem = current;
        pl.view().selectAndScroll(current, false);
    }
    r.delayedPending = true;
    r.delayedSince = app.clock.steadyMs();
    // A later transport command changes this stamp, which cancels the wait.
    r.delayedTransportStamp = app.player.transportStamp;
}

void CheckDelayedAutoRefresh(Application& app) {
    AutoRefreshList& r = app.autoRefresh;
    if (r.delayedPending && r.delayedTransportStamp != app.player.transportStamp)
        r.delayedPending = false;
    if (!r.delayedPending || app.shell.busy || r.reading ||
        app.clock.steadyMs() - r.delayedSince < kDelayedAutoRefreshMs)
        return;
    PerformAutoRefresh(app, AutoRefreshCause::Delayed);
}

void CancelDelayedAutoRefresh(Application& app) {
    app.autoRefresh.delayedPending = false;
}

} // namespace tarnel
