#pragma once

#include <QString>
#include <span>

namespace tarnel {

class Application;

// A plain m3u list: every line not starting with "#" is an entry. Addresses with "://" become stations,
// paths are taken relative to the playlist's folder unless absolute; songs the sound system cannot play
// (or that are missing, when songs are checked on load) are skipped. The songs are appended in one batch;
// the caller builds the view's rows.
void ReadPlainM3u(Application& app, std::span<const QString> lines, const QString& playlistPath);

} // namespace tarnel
