/*
 * Removes the current song's row after a played or skipped song and keeps the caret, the current
 * row and the queued next song consistent. It then compacts empty folder rows and starts an
 * auto-refresh when the playlist is left empty.
 */
#include "playlist/remove_current_song.h"

#include "app/application.h"
#include "playlist/compact_empty_nodes.h"
#include "playlist/next_song.h"
#include "playlist/song_lookup.h"

namespace tarnel {

void RemoveCurrentSong(Application& app, bool holdPosition) {
    Playlist& pl = app.playlist;
    // While an auto-refresh reading runs, no row is removed and a warning box is shown instead.
    if (pl.autoRefresh().readingRunning()) {
        app.ports.dialogs.messageBox(QStringLiteral("Warning"), QStringLiteral("Error 24.23"),
                                     MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    const int a = FindSongByPath(pl, pl.currentSongPath);
    if (a != 0) {
        // The search results drop the row before the rows change.
        pl.searchResults.rowRemoved(a);
        const int caret = pl.view().caretIndex();
        const int removed[] = {a};
        pl.rows.removeAt(a);
        pl.view().rowsRemoved(removed);
        pl.view().renumberFrom(a);
        if (caret >= a && caret != 0)
            pl.view().setCaretIndex(caret - 1);
        // Without holdPosition, removing current row 7 sets it to 6, so next plays the row that
        // moved up into 7.
        if (pl.curItem >= a && pl.curItem != 0 && !holdPosition)
            --pl.curItem;
        if (pl.next.queued()) {
            if (a < pl.next.row)
                --pl.next.row;
            else if (a == pl.next.row)
                ClearNextSong(app);
        }
        // CompactEmptyNodes may remove more rows, so the current row is clamped afterwards.
        CompactEmptyNodes(app, false);
        if (pl.curItem >= pl.count())
            pl.curItem = pl.count() > 0 ? pl.count() - 1 : 0;
    }
    // Runs even when the song was not found, so an already empty playlist with folders refreshes
    // too.
    if (pl.count() == 0 && pl.autoRefresh().hasDirectories())
        pl.autoRefresh().perform(AutoRefreshCause::CurrentRemoved);
}

} // namespace tarnel
