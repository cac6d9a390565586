#pragma once

namespace tarnel {

class Application;

// The quick find: the text in `SearchResults::text` against every row's title. Fills the results (sorted by
// title) or the message row and clears the stale state.
void RunSearch(Application& app);
// The rows or the text changed: the results are searched again once the change has rested (the tick).
void MarkResultsStale(Application& app);
// The tick's turn: a stale result list is searched again 1100 ms after the change, unless busy or reading.
void CheckPendingSearch(Application& app);
// The panel opens: a remembered text is searched with the next tick, none shows the prompt.
void QuickFindOpened(Application& app);
void QuickFindClosed(Application& app);

// Find next: the next row (in the find direction, wrapping) whose title holds the find text; it is
// selected and scrolled into view. False when there is no text or no such row.
bool FindNextMatch(Application& app);

// Select current (next) song: the current song's row; pressed again, the queued next song's row.
void SelectCurrentOrNextSong(Application& app);
// Select previous/next song: the neighbouring song row (folder rows skipped, wrapping), then the delete
// keys wait a moment.
void SelectNeighbourSong(Application& app, int step);

} // namespace tarnel
