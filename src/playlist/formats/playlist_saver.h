#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

class Application;

// The eight playlist extensions in the save dialog's order: m3u8, m3u, pls, xspf, aimppl, plc, aap, wpl.
const QStringList& PlaylistExtensions();
bool IsPlaylistExtension(const QString& extension); // any case

// Save dispatch by the target's extension (any case): "m3u8" writes the own format (with keepName the
// playlist is that file from now on); the seven others export the songs (no folder rows, no auto-refresh
// rows) and then the stations' addresses in their format, encoding and byte order mark. The file is
// replaced only when everything was written. False for another extension or a failed write ("  failed" in
// the log).
bool SavePlaylistFile(Application& app, const QString& path, bool keepName);

} // namespace tarnel
