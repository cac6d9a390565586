#include "playlist/compact_empty_nodes.h"

#include "app/application.h"
#include "playlist/next_song.h"
#include "playlist/playlist_view_sync.h"

#include <algorithm>
#include <vector>

namespace tarnel {

namespace {

// The rows that stay, as original indices in order. A folder row is kept only while something follows it
// that is not a sibling or an ancestor's sibling; a folder at the very end never stays.
std::vector<int> RowsToKeep(const PlaylistRows& rows) {
    const int count = rows.count();
    std::vector<int> kept;
    kept.reserve(static_cast<std::size_t>(count));
    const auto lastIsNode = [&] { return !kept.empty() && rows.isNode(kept.back()); };
    for (int r = 0; r < count; ++r) {
        if (rows.isSong(r)) {
            kept.push_back(r);
            continue;
        }
        if (r == count - 1) {
            while (lastIsNode())
                kept.pop_back();
            break;
        }
        kept.push_back(r);
        while (rows.isNode(r + 1) && lastIsNode()) {
            if (rows.depth(kept.back()) < rows.depth(r + 1))
                break; // the next folder is a child of this one
            kept.pop_back();
        }
    }
    return kept;
}

} // namespace

void CompactEmptyNodes(Application& app, bool silent) {
    Playlist& pl = app.playlist;
    const int count = pl.count();
    const std::vector<int> kept = RowsToKeep(pl.rows);
    if (static_cast<int>(kept.size()) == count)
        return;

    std::vector<int> removed;
    removed.reserve(static_cast<std::size_t>(count) - kept.size());
    std::size_t k = 0;
    for (int r = 0; r < count; ++r) {
        if (k < kept.size() && kept[k] == r)
            ++k;
        else
            removed.push_back(r);
    }

    if (silent) {
        RemoveRowsSilently(app, removed);
        return;
    }
    RemoveRowsMovingCaret(app, removed);
    pl.view().directoryStructureChanged();
    SyncCheck(app);
}

} // namespace tarnel
