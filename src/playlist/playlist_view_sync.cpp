/*
 * Keeps the playlist view, the search results, the current row and the queued next song in step
 * with row appends and removals. BuildRows follows appends. RemoveRowsSilently shifts the indexes
 * and removes the rows from the data, RemoveRows adds the view update and RemoveRowsMovingCaret
 * also moves the caret. SyncCheck verifies that the view still mirrors the rows.
 */
#include "playlist/playlist_view_sync.h"

#include "app/application.h"
#include "playlist/near_full_state.h"
#include "playlist/next_song.h"

#include <algorithm>

namespace tarnel {

void BuildRows(Application& app, int firstNewRow) {
    Playlist& pl = app.playlist;
    const int n = pl.count() - firstNewRow;
    // With no new rows the view is not told of an append, but the rest still runs.
    if (n > 0)
        pl.view().rowsAppended(firstNewRow, n);
    // Only the flag is set; CheckPendingSearch starts the delay on its next tick.
    pl.searchResults.stale = true;
    UpdateNearFullState(app);
    pl.view().directoryStructureChanged();
}

namespace {

// Where a row index lands once `removed` (ascending) are gone; a removed row lands on the row after it.
int Shifted(int row, std::span<const int> removed) {
    // Counts the removed rows below `row` with lower_bound: removing {2, 5} sends row 6 to 4, and
    // the removed row 5 to 4 as well, where the former row 6 now sits.
    return row - static_cast<int>(std::lower_bound(removed.begin(), removed.end(), row) - removed.begin());
}

bool Contains(std::span<const int> removed, int row) {
    return std::binary_search(removed.begin(), removed.end(), row);
}

} // namespace

void RemoveRowsSilently(Application& app, std::span<const int> rows) {
    Playlist& pl = app.playlist;
    if (rows.empty())
        return;
    // Indexes are shifted before the rows go, since Shifted works on the old numbering.
    pl.curItem = Shifted(pl.curItem, rows);
    if (pl.next.queued()) {
        // A queued song whose row is removed is cleared; otherwise it follows its row.
        if (Contains(rows, pl.next.row))
            ClearNextSong(app);
        else
            pl.next.row = Shifted(pl.next.row, rows);
    }
    pl.rows.removeRows(rows);
    pl.searchResults.rowsRemoved(rows);
    // A current row shifted past the end goes back to row 0.
    if (pl.curItem >= pl.count())
        pl.curItem = 0;
}

void RemoveRows(Application& app, std::span<const int> rows) {
    Playlist& pl = app.playlist;
    if (rows.empty())
        return;
    RemoveRowsSilently(app, rows);
    pl.view().rowsRemoved(rows);
    // Rows before the first removed one keep their numbers.
    pl.view().renumberFrom(rows.front());
    if (pl.searchView().panelOpen())
        pl.searchView().resultsChanged();
}

void RemoveRowsMovingCaret(Application& app, std::span<const int> rows) {
    Playlist& pl = app.playlist;
    // Read before removal so it can be shifted against the old numbering: caret 5 with {2, 5}
    // removed lands on 4.
    const int caret = pl.view().caretIndex();
    RemoveRows(app, rows);
    if (caret >= 0 && pl.count() > 0)
        pl.view().setCaretIndex(std::min(Shifted(caret, rows), pl.count() - 1));
}

bool SyncCheck(Application& app) {
    Playlist& pl = app.playlist;
    PlaylistViewPort& view = pl.view();
    bool inSync = view.rowCount() == pl.count();
    for (int i = 0; inSync && i < pl.count(); ++i)
        inSync = view.itemData(i) == i;
    if (inSync)
        return true;
    app.log(QStringLiteral("###### Playlist out of sync !!!!"));
    app.ports.dialogs.messageBox(
        QStringLiteral("Warning"),
        QStringLiteral("Playlist out of sync, please clear playlist; please report this error"),
        MessageIcon::Warning, MessageButtons::Ok);
    return false;
}

} // namespace tarnel
