/*
 * Keeps values free of raw CR and LF. Absolute paths with a line break are stored as fully encoded
 * file URLs and are read back by FromOneLine. Other stored text has its breaks turned into spaces.
 * Log text is escaped to a visible "%0D" or "%0A".
 */
#include "base/one_line_text.h"

#include <QUrl>

namespace tarnel {

namespace {

constexpr QLatin1StringView kFileScheme("file://");

} // namespace

QString ToOneLine(const QString& text) {
    // Text without a break is returned unchanged, so ordinary paths are never turned into URLs.
    if (!HasLineBreak(text))
        return text;
    if (text.startsWith(u'/'))
        return QString::fromLatin1(QUrl::fromLocalFile(text).toEncoded(QUrl::FullyEncoded));
    QString out = text;
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

QString FromOneLine(QStringView text) {
    if (!text.startsWith(kFileScheme, Qt::CaseInsensitive))
        return text.toString();
    const QUrl url(text.toString(), QUrl::StrictMode);
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : text.toString();
}

QString EscapeLineBreaks(const QString& text) {
    if (!HasLineBreak(text))
        return text;
    QString out = text;
    out.replace(u'\r', QLatin1String("%0D"));
    out.replace(u'\n', QLatin1String("%0A"));
    return out;
}

} // namespace tarnel
