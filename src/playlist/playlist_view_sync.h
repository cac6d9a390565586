#pragma once

#include <span>

namespace tarnel {

class Application;

// Ends every append: the view gets the rows from `firstNewRow` on in one go, the search results go stale,
// the near-full state and the folder structure follow.
void BuildRows(Application& app, int firstNewRow);

// Takes the given rows (ascending) out of the playlist, the view and the search results in one pass, and
// keeps the current row and the queued next song on their songs where those stay.
void RemoveRows(Application& app, std::span<const int> rows);

// RemoveRows without the view (its rows are built again afterwards).
void RemoveRowsSilently(Application& app, std::span<const int> rows);

// RemoveRows, and the caret stays on its row, or on the row after it when its own row goes (moving up by one
// for each removed row before it, clamped to the last row).
void RemoveRowsMovingCaret(Application& app, std::span<const int> rows);

// The view must hold exactly `count` rows, row i carrying item data i. A broken mirror is reported, not
// repaired: the user is asked to clear the playlist.
bool SyncCheck(Application& app);

} // namespace tarnel
