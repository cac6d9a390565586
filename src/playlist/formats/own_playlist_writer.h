#pragma once

#include <QString>

namespace tarnel {

class Application;

// Writes the playlist in the program's own format (UTF-8 with a byte order mark, CR LF): the header, the
// player state, the auto-refresh folders, the stations, then the rows (auto-refresh rows never). The file
// is replaced only when everything was written. With keepName the playlist is from now on that file.
bool SaveOwnPlaylist(Application& app, const QString& path, bool keepName);

} // namespace tarnel
