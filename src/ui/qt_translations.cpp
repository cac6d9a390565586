/*
 * Installs Qt's own German translation, read from Qt's translations folder; any other language
 * installs nothing.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace tarnel {

bool InstallQtTranslations(QCoreApplication& app, Language language) {
    if (language != Language::German)
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // With the app as parent, the app owns the translator once release() takes it out of the
    // unique_ptr.
    translator->setParent(&app);
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace tarnel
