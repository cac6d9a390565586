/*
 * Paths are kept as one contiguous UTF-8 byte vector plus one offset/length span per entry.
 * Entries are appended at the end and read back by index as views into that vector.
 */
#include "playlist/add_buffer.h"

#include "base/huge_pages.h"
#include "base/utf8_text.h"

#include <algorithm>

namespace tarnel {

bool AddBuffer::add(QStringView path) {
    if (path.isEmpty() || full())
        return false;
    const std::size_t offset = m_text.size();
    AppendUtf8(m_text, path);
    // The length is taken after AppendUtf8 has converted the path, because the UTF-8 byte count
    // can differ from the UTF-16 length of the input.
    m_spans.push_back({offset, static_cast<std::uint32_t>(m_text.size() - offset)});
    return true;
}

bool AddBuffer::add(std::string_view path) {
    if (path.empty() || full())
        return false;
    m_spans.push_back({m_text.size(), static_cast<std::uint32_t>(path.size())});
    m_text.insert(m_text.end(), path.begin(), path.end());
    return true;
}

QString AddBuffer::at(int i) const {
    return FromUtf8(utf8(i));
}

void AddBuffer::clear() {
    m_text.clear();
    m_spans.clear();
}

void AddBuffer::reserve(std::size_t entries, std::size_t bytes) {
    m_spans.reserve(std::min(entries, static_cast<std::size_t>(m_capacity)));
    m_text.reserve(bytes);
    AdviseHugePages(m_spans.data(), m_spans.capacity() * sizeof(Span));
    AdviseHugePages(m_text.data(), m_text.capacity());
}

void AddBuffer::release() {
    std::vector<char>().swap(m_text);
    std::vector<Span>().swap(m_spans);
}

void AddBuffer::shrinkToOne() {
    std::vector<char>().swap(m_text);
    std::vector<Span>().swap(m_spans);
    // With capacity 1, any later add succeeds only while the buffer holds no entry.
    m_capacity = 1;
}

} // namespace tarnel
