/*
 * Builds the directory list's entries from the playlist rows and turns splitter drag positions
 * into stored sizes. build records every folder row and then the row count as a sentinel.
 * setCurrent takes an entry's range as its folder row up to the row before the next entry's folder
 * row.
 */
#include "refresh/directory_list.h"

#include "playlist/playlist_rows.h"

#include <algorithm>

namespace tarnel {

void DirectoryEntries::build(const PlaylistRows& rows) {
    clear();
    const int n = rows.count();
    if (n == 0)
        return;
    // A run of folder rows followed by a song row counts as one song folder, and a trailing folder
    // run with no song after it counts as none.
    bool afterNode = false;
    for (int r = 0; r < n; ++r) {
        if (rows.isNode(r)) {
            m_nodes.push_back(r);
            afterNode = true;
        } else if (afterNode) {
            ++m_songFolders;
            afterNode = false;
        }
    }
    // Sentinel: entry k spans rows m_nodes[k] to m_nodes[k+1]-1.
    m_nodes.push_back(n);
}

void DirectoryEntries::clear() {
    m_nodes.clear();
    m_songFolders = 0;
    m_current = -1;
    m_rangeStart = 0;
    m_rangeEnd = -1;
}

int DirectoryEntries::entryOf(int caret) const {
    const int n = count();
    if (n <= 1)
        return 0;
    // The last entry from 1 on whose folder row is at or before the caret; entry 0 otherwise.
    const auto end = m_nodes.begin() + n;
    // Example: m_nodes {2,5,9,12} and caret 6: the search over {5,9} stops at 9, index 2, giving
    // entry 1; caret 1 gives index 1, so entry 0.
    const auto after = std::upper_bound(m_nodes.begin() + 1, end, caret);
    return std::max(0, static_cast<int>(after - m_nodes.begin()) - 1);
}

void DirectoryEntries::setCurrent(int entry) {
    m_current = entry;
    m_rangeStart = nodeRow(entry);
    m_rangeEnd = m_nodes[static_cast<std::size_t>(entry) + 1] - 1;
}

int DirectoryListPositionFor(int alignment, int songFolderCount) {
    if (alignment >= 0 && alignment <= 2)
        return alignment;
    return songFolderCount < 5 ? 0 : 2;
}

int TopHeightForDrag(int y, int headerBottom, int available) {
    if (y <= headerBottom)
        return -1;
    // Example: y=300 and available=600 gives 3000/600 = 5 tenths; max(1) avoids dividing by zero.
    const long long value = static_cast<long long>(y) * 10 / std::max(1, available);
    if (value <= 0)
        return -1;
    return static_cast<int>(std::min<long long>(value, kTopHeightMax));
}

int LeftWidthForDrag(int x, int clientWidth, int splitterWidth) {
    const int width = std::max(1, clientWidth - splitterWidth);
    const long long value = static_cast<long long>(x) * 100 / width;
    // Example: x=450 and width 1000-100=900 gives 50 percent; results outside 20..80 are clamped.
    return static_cast<int>(std::clamp<long long>(value, kLeftWidthMin, kLeftWidthMax));
}

} // namespace tarnel
