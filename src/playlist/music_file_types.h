#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// A set of file extensions ("mp3", "flac", ...), compared case-insensitively: the types the sound system
// plays, or those of them the user enabled.
class MusicFileTypes {
public:
    MusicFileTypes() = default;
    explicit MusicFileTypes(const QStringList& extensions);
    // A list as the settings and the sound system write it, separated by "|", "," or ";".
    static MusicFileTypes fromList(const QString& list);

    bool empty() const { return m_extensions.empty(); }
    // Whether the name's extension (after its last ".") is in the set.
    bool matches(std::string_view utf8Name) const;
    bool matches(const QString& name) const;
    // Only types in both sets: the enabled types are the used ones the sound system plays.
    MusicFileTypes intersected(const MusicFileTypes& other) const;

private:
    std::vector<std::string> m_extensions; // lower case, sorted
};

} // namespace tarnel
