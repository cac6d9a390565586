/*
 * Empties the playlist, keeping its dependent state consistent.
 */
#include "playlist/playlist_reset.h"

#include "app/application.h"
#include "playlist/near_full_state.h"
#include "playlist/next_song.h"

namespace tarnel {

void ClearPlaylist(Application& app) {
    Playlist& pl = app.playlist;
    pl.searchResults.stale = true;
    // This runs before rows.clear, while the queued row still lies inside the playlist and can be
    // redrawn.
    ClearNextSong(app);
    pl.curItem = 0;
    pl.rows.clear();
    ResetNearFullState(app);
    pl.view().cleared();
    pl.view().directoryStructureChanged();
}

void NewPlaylist(Application& app) {
    ClearPlaylist(app);
    Playlist& pl = app.playlist;
    pl.searchResults.rows.clear();
    pl.searchResults.stale = false;
    pl.file.fileName = app.locations.defaultPlaylist();
}

} // namespace tarnel
