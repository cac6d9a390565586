/*
 * Resolves a help page: for German, helpFolder/de/page when it is a regular file, otherwise
 * helpFolder/page whether or not that exists.
 */
#include "base/help_pages.h"

#include <QFileInfo>

namespace tarnel {

QString HelpPagePath(const QString& helpFolder, Language language, const QString& page) {
    if (language == Language::German) {
        const QString german = helpFolder + QLatin1String("/de/") + page;
        if (QFileInfo(german).isFile())
            return german;
    }
    return helpFolder + QLatin1Char('/') + page;
}

} // namespace tarnel
