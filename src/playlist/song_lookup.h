#pragma once

#include <QString>

namespace tarnel {

class Application;
class Playlist;

// The first song row whose path equals `path` exactly (paths are case-sensitive here), preferring the
// current row; an empty `path` means the current song. 0 when nothing matches: row 0 of a playlist built by
// the add operations is always a folder row, so no song is lost by that.
int FindSongByPath(Playlist& playlist, const QString& path = {});

// Checks an index stored together with a path (own playlist files): true when the row at the clamped index
// has that path, or the path is found elsewhere (the index then moves there).
bool ResolveStoredIndex(Playlist& playlist, int& index, const QString& path);

// Finds the current row and the queued next song again after rows moved.
void CheckOldItems(Application& app);

} // namespace tarnel
