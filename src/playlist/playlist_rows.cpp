/*
 * Stores playlist rows as fixed 16-byte records whose path and optional title bytes sit in one
 * shared text arena. Appending writes the path, plus a title only when it differs from the one
 * DerivedTitleUtf8 computes. Every removal path only counts the freed text as dead through forget.
 * collectGarbage then copies the live text into a new arena once dead bytes are large enough, and
 * the song and largest counts follow each change.
 */
#include "playlist/playlist_rows.h"

#include "base/huge_pages.h"
#include "base/utf8_text.h"

#include <algorithm>
#include <cstring>

namespace tarnel {

namespace {

// A path without a slash is returned whole.
std::string_view AfterLastSlash(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Dead text is collected once it outweighs the live text and is worth the copy.
constexpr std::size_t kGarbageFloor = 1 << 20;

} // namespace

// A song shows the text after the last slash and a top node (depth 0) its whole path. A deeper
// node shows its last component, or its whole path when that component is empty, as for
// "/music/rock/".
std::string_view DerivedTitleUtf8(std::string_view path, std::uint16_t flags) {
    if ((flags & kDirectoryNode) == 0)
        return AfterLastSlash(path);
    if ((flags & kDepthMask) == 0)
        return path;
    const std::string_view last = AfterLastSlash(path);
    return last.empty() ? path : last;
}

QString DerivedTitle(std::string_view path, std::uint16_t flags) {
    return FromUtf8(DerivedTitleUtf8(path, flags));
}

void PlaylistRows::setCapacity(std::int64_t capacity) {
    // Clamped to 1..0x7FFFFFFF, so the value fits an int and the playlist never has zero room: 0
    // becomes 1.
    m_capacity = static_cast<int>(std::clamp<std::int64_t>(capacity, 1, 0x7FFFFFFF));
    m_rows.reserve(static_cast<std::size_t>(m_capacity));
    // The reserved range is passed to AdviseHugePages once here; rows appended within the capacity
    // stay in this block.
    AdviseHugePages(m_rows.data(), m_rows.capacity() * sizeof(Row));
}

bool PlaylistRows::append(std::string_view path, std::uint16_t flags, QStringView title) {
    if (full())
        return false;
    // The top flag bit is never stored; setFlags masks it the same way.
    flags &= 0x7FFF;
    // The row's text starts at the arena's current end; a titleLength of 0 means the title is
    // derived.
    Row r{m_text.size(), static_cast<std::uint32_t>(path.size()), flags, 0};
    m_text.insert(m_text.end(), path.begin(), path.end());
    // A title equal to the derived one is dropped, so such rows cost only their path bytes.
    if (!title.isEmpty() && title != DerivedTitle(path, flags)) {
        const std::size_t before = m_text.size();
        AppendUtf8(m_text, title.left(0xFFFF));
        // A title of many multi-byte characters is cut at the record's 16-bit length.
        const std::size_t stored = std::min<std::size_t>(m_text.size() - before, 0xFFFF);
        m_text.resize(before + stored);
        r.titleLength = static_cast<std::uint16_t>(stored);
    }
    m_rows.push_back(r);
    // Only non-node rows count as songs; forget and setFlags undo this count with the same test.
    if ((flags & kDirectoryNode) == 0)
        ++m_songs;
    m_largest = std::max(m_largest, count());
    return true;
}

bool PlaylistRows::append(QStringView path, std::uint16_t flags, QStringView title) {
    // Converts to UTF-8 and stores through the string_view overload, so both overloads keep the
    // same title rule.
    std::string bytes;
    AppendUtf8(bytes, path);
    return append(std::string_view(bytes), flags, title);
}

void PlaylistRows::reserveText(std::size_t bytes) {
    const std::size_t wanted = m_text.size() + bytes;
    if (wanted > m_text.capacity()) {
        // Grows by at least half the current capacity, so repeated small reservations do not
        // reallocate each time: a capacity of 1000 with 100 more wanted becomes 1500.
        m_text.reserve(std::max(wanted, m_text.capacity() + m_text.capacity() / 2));
        AdviseHugePages(m_text.data(), m_text.capacity());
    }
}

std::string_view PlaylistRows::pathUtf8(int row) const {
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    return textOf(r, 0, r.pathLength);
}

QString PlaylistRows::path(int row) const {
    return FromUtf8(pathUtf8(row));
}

QString PlaylistRows::title(int row) const {
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    // A stored title lies right after the path, hence the pathLength offset into the row's text.
    if (r.titleLength != 0)
        return FromUtf8(textOf(r, r.pathLength, r.titleLength));
    return DerivedTitle(textOf(r, 0, r.pathLength), r.flags);
}

std::string_view PlaylistRows::titleUtf8(int row) const {
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (r.titleLength != 0)
        return textOf(r, r.pathLength, r.titleLength);
    return DerivedTitleUtf8(textOf(r, 0, r.pathLength), r.flags);
}

void PlaylistRows::setFlags(int row, std::uint16_t flags) {
    Row& r = m_rows[static_cast<std::size_t>(row)];
    // Adds 1 when a node becomes a song, subtracts 1 for the reverse and 0 otherwise: old node (1)
    // minus new node (0) gives +1.
    m_songs += ((r.flags & kDirectoryNode) != 0) - ((flags & kDirectoryNode) != 0);
    r.flags = flags & 0x7FFF;
}

void PlaylistRows::forget(const Row& r) {
    // The text is not moved here; it is only counted as dead for collectGarbage.
    m_deadBytes += r.pathLength + r.titleLength;
    if ((r.flags & kDirectoryNode) == 0)
        --m_songs;
}

void PlaylistRows::removeAt(int row) {
    const auto it = m_rows.begin() + row;
    forget(*it);
    // Erase moves every later record up by one; collectGarbage may then rebuild the arena.
    m_rows.erase(it);
    collectGarbage();
}

void PlaylistRows::removeRows(std::span<const int> rows) {
    // Relies on `rows` being ascending: compact visits rows in order, so `next` only advances and
    // each listed row is matched once.
    std::size_t next = 0;
    compact(
        [&](int r) {
            if (next < rows.size() && rows[next] == r) {
                ++next;
                return false;
            }
            return true;
        },
        [](int, int) {});
}

void PlaylistRows::truncate(int newCount) {
    // A negative count, or one not below the current count, leaves the rows as they are.
    if (newCount < 0 || newCount >= count())
        return;
    for (std::size_t r = static_cast<std::size_t>(newCount); r < m_rows.size(); ++r)
        forget(m_rows[r]);
    m_rows.resize(static_cast<std::size_t>(newCount));
    collectGarbage();
}

void PlaylistRows::clear() {
    m_rows.clear();
    // Both vectors keep their allocated memory; m_largest and m_capacity are left unchanged.
    m_text.clear();
    m_deadBytes = 0;
    m_songs = 0;
}

void PlaylistRows::shrinkToOne() {
    clear();
    // Swapping with empty vectors releases the memory, which clear alone keeps.
    std::vector<Row>().swap(m_rows);
    std::vector<char>().swap(m_text);
    m_rows.reserve(1);
    m_capacity = 1;
}

void PlaylistRows::collectGarbage() {
    // With no rows all text is dead, so it is dropped at once whatever its size.
    if (m_rows.empty()) {
        m_text.clear();
        m_deadBytes = 0;
        return;
    }
    // Collects only when dead bytes reach 1 MiB and are at least the live bytes: 2 MiB dead of 3
    // MiB passes, 1 MiB dead of 3 MiB waits.
    if (m_deadBytes < kGarbageFloor || m_deadBytes < m_text.size() - m_deadBytes)
        return;
    std::vector<char> text;
    text.reserve(m_text.size() - m_deadBytes);
    // Copies each row's path and title in row order and repoints its offset, so the new arena
    // holds only live text.
    for (Row& r : m_rows) {
        const std::size_t length = r.pathLength + r.titleLength;
        const std::size_t offset = text.size();
        text.insert(text.end(), m_text.begin() + static_cast<std::ptrdiff_t>(r.offset),
                    m_text.begin() + static_cast<std::ptrdiff_t>(r.offset + length));
        r.offset = offset;
    }
    m_text.swap(text);
    m_deadBytes = 0;
}

} // namespace tarnel
