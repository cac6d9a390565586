#pragma once

#include "playlist/formats/foreign_formats.h"

#include <QString>
#include <functional>

namespace tarnel {

class Application;

// The log line that names a foreign format when it is read ("  (pls playlist)").
QString ForeignReaderLogLine(ForeignFormat format);

// Reads a foreign playlist's lines (UTF-8) into the playlist: each entry normalised against the playlist's
// folder; internet addresses to the station list; songs the sound system plays (and that exist, when songs
// are checked on load) to the add buffer, at most the playlist's capacity, and appended in one batch. Waiting
// events are handled every 64 lines (at most 25 ms every 200 ms); the abort flag ends the reading. The
// caller builds the view's rows. `readAsUtf16`: the file had a UTF-16 byte order mark (XSPF cares).
// `textRead` is told now and then that the text before a point of it will not be read again, and with null
// once every entry is staged and neither the text nor the lines are needed any more.
void ReadForeignPlaylist(Application& app, ForeignFormat format, TextLines lines, const QString& playlistPath,
                         bool readAsUtf16, const std::function<void(const char* before)>& textRead = {});

} // namespace tarnel
