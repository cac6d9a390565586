#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// Rows keep their paths as UTF-8 bytes: most paths are ASCII, so a row costs about its path's length.
// Appends the UTF-8 form of `text` to `out` (an unpaired surrogate becomes U+FFFD).
void AppendUtf8(std::vector<char>& out, QStringView text);
void AppendUtf8(std::string& out, QStringView text);

inline QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToUtf8(QStringView text) {
    std::string out;
    AppendUtf8(out, text);
    return out;
}

} // namespace tarnel
