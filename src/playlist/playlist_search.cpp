/*
 * Runs and schedules the quick find over row titles, and handles the find-next and song-selection
 * keys. RunSearch rebuilds SearchResults (rows, message, stale state) and notifies the search
 * view. MarkResultsStale and the periodic CheckPendingSearch hold back a new search until the
 * change has rested, the panel is open and no busy or reading state is active. The remaining
 * functions move the playlist view's selection to a matched, current, queued or neighbouring song
 * row.
 */
#include "playlist/playlist_search.h"

#include "app/application.h"
#include "playlist/search_terms.h"
#include "playlist/song_advance.h"
#include "playlist/song_lookup.h"

namespace tarnel {

namespace {

constexpr int kPromptMessage = 2324;
constexpr int kInvalidMessage = 2323;
constexpr int kTooManyMessage = 2322;
constexpr int kNoResultsMessage = 2321;

// True while the shell is busy or an auto-refresh reading runs; a pending search waits for both to
// end.
bool Waiting(Application& app) {
    return app.shell.busy || app.playlist.autoRefresh().readingRunning();
}

} // namespace

void RunSearch(Application& app) {
    Playlist& pl = app.playlist;
    SearchResults& s = pl.searchResults;
    // Results and stale state are reset first, so every outcome below starts from an empty list.
    s.rows.clear();
    s.stale = false;
    s.staleSinceMs.reset();
    SearchTerms terms;
    switch (ParseSearchTerms(s.text, terms)) {
    case TermsParse::Empty:
        s.message = kPromptMessage;
        break;
    case TermsParse::Invalid:
        s.message = kInvalidMessage;
        break;
    case TermsParse::Valid:
        switch (MatchRows(pl.rows, terms, SearchResults::kMaxResults, s.rows)) {
        case SearchOutcome::Found:
            SortByTitle(pl.rows, s.rows);
            // Message 0 means the sorted result rows are shown instead of a message row.
            s.message = 0;
            break;
        case SearchOutcome::NoResults:
            s.message = kNoResultsMessage;
            break;
        case SearchOutcome::TooMany:
            s.message = kTooManyMessage;
            break;
        }
        break;
    }
    pl.searchView().resultsChanged();
}

void MarkResultsStale(Application& app) {
    SearchResults& s = app.playlist.searchResults;
    s.stale = true;
    // Each new change restarts the delay, so a burst of changes leads to one search after the last
    // of them.
    s.staleSinceMs = app.clock.steadyMs();
    if (app.playlist.searchView().panelOpen())
        app.playlist.searchView().resultsChanged();
}

void CheckPendingSearch(Application& app) {
    Playlist& pl = app.playlist;
    SearchResults& s = pl.searchResults;
    // Nothing happens while the panel is closed; the stale flag stays set for when it opens.
    if (!s.stale || !pl.searchView().panelOpen())
        return;
    // A change that only set the flag starts its delay here.
    if (!s.staleSinceMs) {
        MarkResultsStale(app);
        return;
    }
    // The delay and the idle state must both hold; otherwise a later tick checks again.
    if (app.clock.steadyMs() - *s.staleSinceMs >= SearchResults::kStaleDelayMs && !Waiting(app))
        RunSearch(app);
}

void QuickFindOpened(Application& app) {
    // With no text, RunSearch shows the prompt message at once; remembered text is left to the
    // tick.
    if (app.playlist.searchResults.text.trimmed().isEmpty())
        RunSearch(app);
    else
        MarkResultsStale(app);
}

void QuickFindClosed(Application& app) {
    // Clearing the flag keeps CheckPendingSearch from searching for a closed panel.
    app.playlist.searchResults.stale = false;
    app.playlist.searchResults.staleSinceMs.reset();
}

bool FindNextMatch(Application& app) {
    Playlist& pl = app.playlist;
    if (pl.find.text.isEmpty() || pl.count() == 0)
        return false;
    const int caret = pl.view().caretIndex();
    // Without a caret the search starts at row 0; the find text goes through FoldText before
    // matching.
    const int row = FindNextRow(pl.rows, caret < 0 ? 0 : caret, pl.find.down, FoldText(pl.find.text));
    if (row < 0)
        return false;
    pl.view().selectAndScroll(row, false);
    return true;
}

void SelectCurrentOrNextSong(Application& app) {
    Playlist& pl = app.playlist;
    PlaylistViewPort& view = pl.view();
    const int current = FindSongByPath(pl, pl.currentSongPath);
    const int caret = view.caretIndex();
    // A lookup result of 0 is treated as no row found, here and below. The first press selects the
    // current song unless the caret is already on it.
    if (current != 0 && current != caret) {
        view.selectAndScroll(current, false);
        return;
    }
    if (!pl.next.queued()) {
        // With no queued song, a caret already on the current song is only scrolled back into
        // view.
        if (current != 0)
            view.selectAndScroll(caret, false);
        return;
    }
    // The stored next row is checked against its path; if the rows moved, the path is looked up
    // again and the new row is stored.
    if (pl.next.row >= pl.count() || pl.rows.path(pl.next.row) != pl.next.path) {
        const int found = FindSongByPath(pl, pl.next.path);
        if (found == 0)
            return;
        pl.next.row = found;
    }
    view.selectAndScroll(pl.next.row, false);
}

void SelectNeighbourSong(Application& app, int step) {
    Playlist& pl = app.playlist;
    const int count = pl.count();
    if (count == 0)
        return;
    const int start = std::max(pl.view().caretIndex(), 0);
    int row = start;
    // Wraps both ways: with 5 rows, start 0 and step -1 gives (0 - 1 + 5) % 5 = 4. Node rows are
    // skipped until the walk comes back to the start.
    do
        row = (row + step + count) % count;
    while (row != start && pl.rows.isNode(row));
    // Reached when every other row is a node and the start row is one too.
    if (pl.rows.isNode(row))
        return;
    pl.view().selectAndScroll(row, false);
    // The delete lock is requested for kFollowDeleteLockMs from now.
    pl.deleteLock.request(app.clock.steadyMs(), kFollowDeleteLockMs);
}

} // namespace tarnel
