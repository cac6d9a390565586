#pragma once

#include "app/deferred_work.h"

#include <QStringList>

namespace tarnel {

class Application;

// What happens to the first new song of a drop (the drop menu's items).
inline constexpr int kDropInsertOnly = 1900;
inline constexpr int kDropMark = 1901;
inline constexpr int kDropPlay = 1902;
inline constexpr int kDropEndSongAndPlay = 1903;
inline constexpr int kDropPlayNext = 1904;

// Keeps a drop for the main loop, which handles it with `ProcessDroppedFiles`: the sender is finished with
// at once, and a drop that still waits is replaced.
void PostDroppedFiles(Application& app, DroppedFiles drop);

// Handles a drop: one preset, timer or playlist file is opened as such (a playlist replaces the playlist,
// after the current one was saved as the default playlist); otherwise the music files and folders among
// the names are added and the first new song is marked, played or queued as asked. Ignored while busy or
// during an automatic reading.
void ProcessDroppedFiles(Application& app, const DroppedFiles& drop);

// The selected rows' files and folders, none inside another (with songsOnly, the selected songs alone):
// what a copy to the clipboard carries. Empty while busy or reading.
QStringList SelectedPaths(Application& app, bool songsOnly);

// The paths a drag out of the playlist carries: the selected rows' files and folders, none inside another
// (with songsOnly, the selected songs alone). Empty when dragging is not allowed now.
QStringList CollectDragPaths(Application& app, bool songsOnly);

} // namespace tarnel
