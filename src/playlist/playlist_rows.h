#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarnel {

// Bits of a row's 16-bit flags.
inline constexpr std::uint16_t kDepthMask = 0x1FFF;
inline constexpr std::uint16_t kDirectoryNode = 0x2000;
inline constexpr std::uint16_t kAutoRefreshItem = 0x4000;

// The playlist's rows, built for millions of them.
//
// Each row is one 16-byte record in a contiguous array plus its path's UTF-8 bytes in one shared text
// arena; titles are derived from the path (a song shows its file name, a node its last folder, a top node
// its full path), so a row stores its text once. The record array is reserved for the whole capacity at
// start-up: the memory is only address space until rows are written into it.
class PlaylistRows {
public:
    PlaylistRows() = default;
    PlaylistRows(const PlaylistRows&) = delete;
    PlaylistRows& operator=(const PlaylistRows&) = delete;

    // Reserves room for `capacity` rows; existing rows are kept.
    void setCapacity(std::int64_t capacity);
    int capacity() const { return m_capacity; }
    int count() const { return static_cast<int>(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    bool full() const { return count() >= m_capacity; }
    int songCount() const { return m_songs; }
    // The most rows the playlist held at once in this run.
    int largestCount() const { return m_largest; }

    // Appends a row unless the playlist is full. A `title` is stored only where it differs from the one
    // derived from the path (a node read from a file without a path).
    bool append(std::string_view utf8Path, std::uint16_t flags, QStringView title = {});
    bool append(QStringView path, std::uint16_t flags, QStringView title = {});

    std::string_view pathUtf8(int row) const;
    QString path(int row) const;
    QString title(int row) const;
    // The title's UTF-8 bytes, a view into the text arena (valid until the rows change).
    std::string_view titleUtf8(int row) const;
    std::uint16_t flags(int row) const { return m_rows[static_cast<std::size_t>(row)].flags; }
    int depth(int row) const { return flags(row) & kDepthMask; }
    bool isNode(int row) const { return (flags(row) & kDirectoryNode) != 0; }
    bool isSong(int row) const { return !isNode(row); }
    void setFlags(int row, std::uint16_t flags);

    // Removes one row; the rows after it move up by one.
    void removeAt(int row);
    // Removes the given rows (ascending, no duplicates) in one pass.
    void removeRows(std::span<const int> rows);
    // Keeps every row for which keep(row) is true, in one pass; `moved(from, to)` is told where each kept
    // row went.
    template <typename Keep, typename Moved> void compact(Keep&& keep, Moved&& moved);
    // Drops rows count..end.
    void truncate(int newCount);
    void clear();
    // Gives back all memory but room for one row (shut-down).
    void shrinkToOne();

    // Makes room for `bytes` more path text in one step, so a large batch does not copy the text over and
    // over while it grows.
    void reserveText(std::size_t bytes);

    // Bytes held by the text arena, live and dead (for the benchmarks).
    std::size_t textBytes() const { return m_text.size(); }

private:
    struct Row {
        std::uint64_t offset;
        std::uint32_t pathLength;
        std::uint16_t flags;
        std::uint16_t titleLength; // 0: derived from the path; else stored right after the path
    };
    static_assert(sizeof(Row) == 16);

    std::string_view textOf(const Row& r, std::uint32_t extra, std::uint32_t length) const {
        return {m_text.data() + r.offset + extra, length};
    }
    void forget(const Row& r);
    void collectGarbage();

    std::vector<Row> m_rows;
    std::vector<char> m_text;
    std::size_t m_deadBytes = 0;
    int m_capacity = 0;
    int m_songs = 0;
    int m_largest = 0;
};

template <typename Keep, typename Moved> void PlaylistRows::compact(Keep&& keep, Moved&& moved) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (!keep(static_cast<int>(r))) {
            forget(m_rows[r]);
            continue;
        }
        if (w != r) {
            m_rows[w] = m_rows[r];
            moved(static_cast<int>(r), static_cast<int>(w));
        }
        ++w;
    }
    m_rows.resize(w);
    collectGarbage();
}

// The title a row shows, from its path and flags.
QString DerivedTitle(std::string_view utf8Path, std::uint16_t flags);
std::string_view DerivedTitleUtf8(std::string_view utf8Path, std::uint16_t flags);

} // namespace tarnel
