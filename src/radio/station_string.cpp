/*
 * Splits a station string at its first two CRs into address, caption and homepage, and joins the
 * parts back.
 */
#include "radio/station_string.h"

namespace tarnel {

StationString StationString::parse(const QString& text) {
    QString s = text;
    // Line feeds go first, so a CR LF pair separates like a lone CR.
    s.remove(QLatin1Char('\n'));
    StationString out;
    const qsizetype first = s.indexOf(QLatin1Char('\r'));
    if (first < 0) {
        out.address = s;
        return out;
    }
    out.address = s.left(first);
    const qsizetype second = s.indexOf(QLatin1Char('\r'), first + 1);
    if (second < 0) {
        out.caption = s.mid(first + 1);
        return out;
    }
    out.caption = s.mid(first + 1, second - first - 1);
    out.homepage = s.mid(second + 1);
    out.homepage.remove(QLatin1Char('\r'));
    return out;
}

QString StationString::join() const {
    QString s = address;
    // The homepage is written only after a non-empty caption, so a homepage without a caption is
    // dropped.
    if (!caption.isEmpty()) {
        s += QLatin1Char('\r') + caption;
        if (!homepage.isEmpty())
            s += QLatin1Char('\r') + homepage;
    }
    return s;
}

} // namespace tarnel
