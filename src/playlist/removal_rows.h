#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tarnel {

class PlaylistRows;

// The rows (ascending) that removing the selected rows takes: selected songs, and with `songsOnly` off each
// selected folder row with its whole subtree (the following rows deeper than it, selected or not).
std::vector<int> RowsOfSelection(const PlaylistRows& rows, std::span<const int> selected, bool songsOnly);

// What a row's path is on disk.
enum class PathKind { Missing, File, Directory };
using PathProbe = std::function<PathKind(std::string_view utf8Path)>;
// One stat call, symbolic links followed. A CD source (cd_source.h) counts as a folder, and a track on it
// as a file while the source is there.
PathKind ProbePath(std::string_view utf8Path);

// Remove all missing: songs whose file is gone (or is a folder), folder rows whose folder is gone or that
// have no path, with their subtrees. Rows inside a removed subtree are not looked at. `progress(row)` is
// told every 64 rows.
std::vector<int> MissingRows(const PlaylistRows& rows, const PathProbe& probe,
                             const std::function<void(int row)>& progress = {});

// A missing song at `row` and how far up its folders vanished too: the block [first, first + count) to
// remove. `steps` tells the walk ("-": a vanished folder, "0": the walk reached the top, "\\": it stopped
// at a folder that exists), for the log.
struct VanishedBlock {
    int first = 0;
    int count = 1;
};
VanishedBlock FindVanishedBlock(const PlaylistRows& rows, int row, const PathProbe& probe,
                                const std::function<void(const char* step)>& steps = {});

} // namespace tarnel
