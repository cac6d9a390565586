#pragma once

#include <QString>

namespace tarnel {

class Application;

// Loads a playlist file, replacing the playlist or appended to it. The reader is chosen by the extension;
// m3u and m3u8 files in the program's own format carry the player state, which is restored. With
// restoreState (start-up) the next song is restored and playback resumed as it was. After a load in the
// own format under an "m3u8" name the playlist is that file; anything else must be saved under a new name.
// False when nothing was read: an empty path, another reading running, a full playlist when appending,
// an unknown extension or an unreadable file.
bool LoadPlaylistFile(Application& app, const QString& path, bool append, bool restoreState);
// The same; `unreadable` is set when the file exists but could not be read (too large, unreadable).
bool LoadPlaylistFile(Application& app, const QString& path, bool append, bool restoreState,
                      bool* unreadable);

// Start-up (unless --noloadlist): the first argument that is no switch, a playlist file or a folder; if that
// reads nothing, the same with the command file's lines added; if still nothing, the default playlist, which
// must then be saved under a new name. A default playlist that exists but cannot be read is renamed to
// "<name>.bak" (logged and shown), so the save at the end cannot overwrite it. Returns true when the default
// playlist was loaded.
bool LoadStartupPlaylist(Application& app);

} // namespace tarnel
