#include "playlist/removal_rows.h"

#include "base/utf8_text.h"
#include "playlist/cd_source.h"
#include "playlist/playlist_rows.h"

#include <string>
#include <sys/stat.h>

namespace tarnel {

namespace {

// The first row after `node` that is not deeper than it.
int SubtreeEnd(const PlaylistRows& rows, int node) {
    const int depth = rows.depth(node);
    int r = node + 1;
    while (r < rows.count() && rows.depth(r) > depth)
        ++r;
    return r;
}

void Tell(const std::function<void(const char*)>& steps, const char* step) {
    if (steps)
        steps(step);
}

} // namespace

std::vector<int> RowsOfSelection(const PlaylistRows& rows, std::span<const int> selected, bool songsOnly) {
    std::vector<int> removed;
    removed.reserve(selected.size());
    int coveredUntil = 0; // rows before this are decided by a removed subtree
    for (int s : selected) {
        if (s < coveredUntil || s >= rows.count())
            continue;
        if (rows.isSong(s)) {
            removed.push_back(s);
        } else if (!songsOnly) {
            coveredUntil = SubtreeEnd(rows, s);
            for (int r = s; r < coveredUntil; ++r)
                removed.push_back(r);
        }
    }
    return removed;
}

PathKind ProbePath(std::string_view utf8Path) {
    if (utf8Path.empty())
        return PathKind::Missing;
    struct stat st {};
    if (::stat(std::string(utf8Path).c_str(), &st) != 0) {
        // A CD track has no file of its own: it is there while its source is.
        const QString source = CdSourceOfTrack(FromUtf8(utf8Path));
        return !source.isEmpty() && IsCdSource(source) ? PathKind::File : PathKind::Missing;
    }
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    // An optical drive or a disc image's CUE sheet holds its tracks like a folder.
    return IsCdSourceFile(utf8Path, st.st_mode) ? PathKind::Directory : PathKind::File;
}

std::vector<int> MissingRows(const PlaylistRows& rows, const PathProbe& probe,
                             const std::function<void(int)>& progress) {
    std::vector<int> removed;
    const int count = rows.count();
    for (int r = 0; r < count;) {
        if (progress && (r & 63) == 0)
            progress(r);
        if (rows.isNode(r)) {
            if (probe(rows.pathUtf8(r)) == PathKind::Directory) {
                ++r;
                continue;
            }
            const int end = SubtreeEnd(rows, r);
            for (; r < end; ++r)
                removed.push_back(r);
            continue;
        }
        if (probe(rows.pathUtf8(r)) != PathKind::File)
            removed.push_back(r);
        ++r;
    }
    return removed;
}

VanishedBlock FindVanishedBlock(const PlaylistRows& rows, int row, const PathProbe& probe,
                                const std::function<void(const char*)>& steps) {
    int first = row;
    int level = rows.depth(row) - 1;
    int node = row;
    int top = rows.depth(row);
    while (level >= 0) {
        // The folder row above at this level.
        while (node > 0 && !(rows.isNode(node - 1) && rows.depth(node - 1) == level))
            --node;
        if (node == 0)
            break; // no folder row above: the song stands alone
        --node;
        if (level == 0) {
            Tell(steps, "0");
            if (probe(rows.pathUtf8(node)) != PathKind::Directory)
                first = node;
            top = rows.depth(first);
            break;
        }
        if (probe(rows.pathUtf8(node)) == PathKind::Directory) {
            Tell(steps, "\\");
            top = level + 1;
            break;
        }
        Tell(steps, "-");
        first = node;
        --level;
    }
    if (first == row)
        return {row, 1};
    int end = row + 1;
    while (end < rows.count() && rows.depth(end) > top)
        ++end;
    return {first, end - first};
}

} // namespace tarnel
