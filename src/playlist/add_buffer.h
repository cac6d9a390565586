#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnel {

// The staging area of paths that the playlist readers, the add commands and copy/crop fill from the start
// and hand to BatchAppend. Paths are kept as UTF-8 in one buffer, so a million of them cost little more
// than their text. At most `capacity` entries are taken.
class AddBuffer {
public:
    void setCapacity(int capacity) { m_capacity = capacity; }
    int capacity() const { return m_capacity; }
    int size() const { return static_cast<int>(m_spans.size()); }
    bool empty() const { return m_spans.empty(); }
    bool full() const { return size() >= m_capacity; }

    // False when the buffer is full or the path is empty.
    bool add(QStringView path);
    bool add(std::string_view utf8Path);

    std::string_view utf8(int i) const {
        const Span& s = m_spans[static_cast<std::size_t>(i)];
        return {m_text.data() + s.offset, s.length};
    }
    QString at(int i) const;
    std::size_t textBytes() const { return m_text.size(); }

    void clear();
    // Room for `entries` paths of `bytes` bytes in all (at most the capacity's worth of entries).
    void reserve(std::size_t entries, std::size_t bytes);
    // Empty, with its memory given back (after a large batch).
    void release();
    void shrinkToOne();

private:
    struct Span {
        std::uint64_t offset;
        std::uint32_t length;
    };
    std::vector<char> m_text;
    std::vector<Span> m_spans;
    int m_capacity = 0x7FFFFFFF;
};

} // namespace tarnel
