#pragma once

// The name rules of a save-file requester whose filters each name one extension (the playlist formats).

#include "ui_model/ports.h"

#include <QString>
#include <vector>

namespace tarnel {

// The extension a filter's first pattern names ("*.m3u8" -> "m3u8"); empty when it names none.
QString FilterExtension(const FileFilter& filter);
// The first filter one of whose patterns names the extension (any case); -1 when none does.
int FilterForExtension(const std::vector<FileFilter>& filters, const QString& extension);
// On OK: a name without extension, or with an extension that is in none of the patterns, gets "." and the
// chosen filter's extension ("x.txt" with the m3u filter gives "x.txt.m3u").
QString CompleteSaveName(const QString& path, const std::vector<FileFilter>& filters, int chosen);
// Another filter chosen: an extension of the typed name that belongs to a different filter is removed.
QString NameForChosenFilter(const QString& name, const std::vector<FileFilter>& filters, int chosen);

} // namespace tarnel
