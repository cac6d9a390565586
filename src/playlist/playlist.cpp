/*
 * Keeps search result rows valid through removals and limits delete locks. It also sizes the rows,
 * add buffer, near-full threshold and shuffle cursors from one capacity, or shrinks them at
 * shut-down.
 */
#include "playlist/playlist.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

void SearchResults::rowRemoved(int removed) {
    std::erase(rows, removed);
    for (int& r : rows)
        if (r > removed)
            --r;
}

void SearchResults::rowsRemoved(std::span<const int> removed) {
    if (removed.empty() || rows.empty())
        return;
    std::vector<int> kept;
    kept.reserve(rows.size());
    for (int r : rows) {
        // The lower_bound position counts the removed rows below r: removed {1,4} and r = 6 give 6
        // - 2 = 4.
        const auto it = std::lower_bound(removed.begin(), removed.end(), r);
        if (it != removed.end() && *it == r)
            continue;
        kept.push_back(r - static_cast<int>(it - removed.begin()));
    }
    rows.swap(kept);
}

void DeleteLock::request(std::int64_t nowMs, int ms) {
    // A request is ignored while a lock is set and began less than `ms` ago.
    if (durationMs > 0 && nowMs - startMs < ms)
        return;
    startMs = nowMs;
    durationMs = ms;
}

Playlist::Playlist() {
    setCapacity(1, 1);
}

void Playlist::setCapacity(std::int64_t capacity, std::uint32_t seed) {
    rows.setCapacity(capacity);
    const int c = rows.capacity();
    addBuffer.setCapacity(c);
    // Capacity 40000 gives lround(37000.0) = 37000.
    m_nearFullThreshold = static_cast<int>(std::lround(c * 0.925));
    shuffle.random.seed(seed);
    // This is one more entry than there are blocks: capacity 40000 gives 39999/16 + 2 = 2501.
    shuffle.cursor.assign(static_cast<std::size_t>((c - 1) / 16 + 2), 0);
    // A random start 0..15 for every block: eight of them from each 32-bit draw (a few hundred thousand
    // blocks are set up at every start).
    std::uint32_t bits = 0;
    int left = 0;
    for (std::uint8_t& cur : shuffle.cursor) {
        if (left == 0) {
            bits = static_cast<std::uint32_t>(shuffle.random());
            left = 8;
        }
        cur = static_cast<std::uint8_t>(bits & 15u);
        bits >>= 4;
        --left;
    }
}

void Playlist::shrinkToOne() {
    rows.shrinkToOne();
    addBuffer.shrinkToOne();
    // Swapping with a fresh vector releases the memory; two entries is what setCapacity gives for
    // one row.
    std::vector<std::uint8_t>(2, 0).swap(shuffle.cursor);
    searchResults.rows.clear();
    searchResults.rows.shrink_to_fit();
    previousSongs.clear();
    curItem = 0;
    next = {};
}

} // namespace tarnel
