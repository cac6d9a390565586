/*
 * Builds the address a homepage opens with and lowers the scheme and host of a typed stream
 * address, leaving the rest of the address as it is.
 */
#include "radio/station_urls.h"

namespace tarnel {

namespace {
const QLatin1String kSchemeEnd("://");
}

QString HomepageToOpen(const QString& homepage) {
    const QString url = homepage.trimmed();
    if (url.isEmpty())
        return {};
    const qsizetype end = url.indexOf(kSchemeEnd);
    if (end < 0)
        return QLatin1String("http://") + url;
    const QString scheme = url.left(end).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp"))
        return {};
    return url;
}

QString LowerSchemeAndHost(const QString& address) {
    QString out = address;
    const qsizetype schemeEnd = out.indexOf(kSchemeEnd);
    qsizetype hostStart = 0;
    if (schemeEnd >= 0) {
        for (qsizetype i = 0; i < schemeEnd; ++i)
            out[i] = out[i].toLower();
        hostStart = schemeEnd + kSchemeEnd.size();
    }
    qsizetype hostEnd = hostStart;
    // The host ends at the first '/', '?' or '#' after the scheme, or at the end of the text.
    while (hostEnd < out.size() && out[hostEnd] != u'/' && out[hostEnd] != u'?' && out[hostEnd] != u'#')
        ++hostEnd;
    // A user name and password before the host keep their case.
    const qsizetype at = hostEnd > hostStart ? out.lastIndexOf(u'@', hostEnd - 1) : -1;
    if (at >= hostStart)
        hostStart = at + 1;
    for (qsizetype i = hostStart; i < hostEnd; ++i)
        out[i] = out[i].toLower();
    return out;
}

} // namespace tarnel
