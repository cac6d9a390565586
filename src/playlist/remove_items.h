#pragma once

namespace tarnel {

class Application;

// Remove (songs) / Remove: the selected rows leave the playlist in one pass. Songs only keeps selected
// folder rows (they go later if no song is left under them); otherwise a folder row takes its subtree.
// False when nothing could be removed (empty playlist, no selection, a reading runs).
bool RemoveSelected(Application& app, bool songsOnly);

// Remove the current song on command: its row is selected and removed as a song.
void RemoveCurrentOnCommand(Application& app);

// A song could not be played: when its file is gone, its row goes (with the folders above it that vanished
// too), or the auto-refresh folders are read again for a row they brought.
void CheckMissingFile(Application& app, int row);

// Remove all missing songs: every song whose file is gone and every folder row whose folder is gone.
void RemoveAllMissing(Application& app);

// The rows brought by auto-refresh (`autoRefreshRows`) or all the others leave. Silent: the view is left
// alone because the caller builds its rows again.
void RemoveRowsByOrigin(Application& app, bool autoRefreshRows, bool silent);

} // namespace tarnel
