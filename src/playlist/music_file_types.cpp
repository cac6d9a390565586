/*
 * Keeps a sorted, duplicate-free list of lower-case extensions, built from a string list or a "|",
 * ",", ";"-separated string. It tests a file name's extension against that list by binary search.
 * The sort in the constructor is what both matches and intersected depend on.
 */
#include "playlist/music_file_types.h"

#include "base/utf8_text.h"

#include <QRegularExpression>
#include <algorithm>

namespace tarnel {

MusicFileTypes::MusicFileTypes(const QStringList& extensions) {
    for (const QString& e : extensions) {
        // Trimming and lower-casing come before one leading dot is stripped, so " .MP3" becomes
        // "mp3".
        QString ext = e.trimmed().toLower();
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (!ext.isEmpty())
            m_extensions.push_back(ToUtf8(ext));
    }
    // After sorting, adjacent duplicates are erased: "mp3", "FLAC", ".mp3" leave "flac", "mp3".
    std::sort(m_extensions.begin(), m_extensions.end());
    m_extensions.erase(std::unique(m_extensions.begin(), m_extensions.end()), m_extensions.end());
}

MusicFileTypes MusicFileTypes::fromList(const QString& list) {
    return MusicFileTypes(list.split(QRegularExpression(QStringLiteral("[|,;]")), Qt::SkipEmptyParts));
}

bool MusicFileTypes::matches(std::string_view name) const {
    const std::size_t dot = name.rfind('.');
    // A slash after the last dot puts the dot in a folder name, so "a.b/song" has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos)
        return false;
    const std::string_view ext = name.substr(dot + 1);
    char lower[16];
    // Extensions longer than the 16-byte buffer never match, and only ASCII A-Z is lowered below.
    if (ext.empty() || ext.size() > sizeof lower)
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return std::binary_search(m_extensions.begin(), m_extensions.end(), std::string_view(lower, ext.size()),
                              [](std::string_view a, std::string_view b) { return a < b; });
}

bool MusicFileTypes::matches(const QString& name) const {
    return matches(std::string_view(ToUtf8(name)));
}

MusicFileTypes MusicFileTypes::intersected(const MusicFileTypes& other) const {
    MusicFileTypes both;
    // Both inputs are sorted and unique, so the result is too, as matches needs.
    std::set_intersection(m_extensions.begin(), m_extensions.end(), other.m_extensions.begin(),
                          other.m_extensions.end(), std::back_inserter(both.m_extensions));
    return both;
}

} // namespace tarnel
