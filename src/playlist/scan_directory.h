#pragma once

#include <QString>
#include <cstdint>

namespace tarnel {

class Application;
class MusicFileTypes;

// Largest number of files taken from one folder.
inline constexpr int kMaxFilesPerFolder = 32767;
// The progress bar's full range.
inline constexpr int kProgressRange = 65535;

// Appends a folder tree: a row for the folder, its music files (those of `enabled` types), then its
// subfolders the same way one level deeper. Names starting with "." are never read; with
// IgnoreUnderscored, neither are names starting with "_" or "#". With Sorting, files and subfolders are in
// name order. Folders that end up without songs leave no row. Symbolic links are followed, but never
// into a folder that is already being read (a loop). `extraFlags` are added to every row's flags; the
// progress bar moves from progressStart over progressRange. Waiting events are handled as it goes, and the
// abort flag ends it; the rows appended so far stay. A CD source (an optical drive's device node or a CUE
// sheet, see cd_source.h) is read as a folder of its audio tracks.
void ScanDirectory(Application& app, const QString& folder, int depth, bool root, std::uint16_t extraFlags,
                   int progressStart, int progressRange, const MusicFileTypes& enabled);

// Add directory (and a folder named at start-up): reads the folder (or CD source) into the playlist, after
// emptying it with `replace`. Returns the number of rows added.
int AddDirectory(Application& app, const QString& folder, bool replace, const MusicFileTypes& enabled);

} // namespace tarnel
