/*
 * Lists the documents folder's quick-menu files of one kind, chosen by extension, and turns a menu
 * position back into a path. ListedQuickFile rescans the folder on each call. So a position finds
 * the entry the menu showed only while the folder is unchanged since the menu was built.
 */
#include "ui_model/quick_files.h"

#include "app/application.h"

#include <QDir>
#include <QDirIterator>

namespace tarnel {

namespace {

bool Matches(const QString& name, QuickFileKind kind) {
    // Takes the text after the last dot, lower-cased. A name without a dot would yield the whole
    // name, hence the check below.
    const QString ext = name.section(QLatin1Char('.'), -1).toLower();
    if (!name.contains(QLatin1Char('.')))
        return false;
    switch (kind) {
    case QuickFileKind::Playlists:
        return ext == u"m3u" || ext == u"pls" || ext == u"aap" || ext == u"m3u8" || ext == u"xspf" ||
               ext == u"aimppl" || ext == u"plc" || ext == u"wpl";
    case QuickFileKind::Presets:
        return ext == u"tps";
    case QuickFileKind::Timers:
        return ext == u"tpt";
    }
    return false;
}

} // namespace

QStringList ScanQuickFiles(Application& app, const QString& folder, QuickFileKind kind) {
    app.log(kind == QuickFileKind::Playlists ? QStringLiteral("  playlists")
            : kind == QuickFileKind::Presets ? QStringLiteral("  presets")
                                             : QStringLiteral("  timers"));
    QStringList names;
    if (folder.isEmpty())
        return names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    // The limit applies before sorting. With more than 64 matches, which ones are kept depends on
    // directory order, not on the names.
    while (it.hasNext() && names.size() < kQuickFileLimit) {
        it.next();
        const QString name = it.fileName();
        if (Matches(name, kind))
            names.append(name);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString ListedQuickFile(Application& app, QuickFileKind kind, int position) {
    const QString& folder = app.locations.documentsFolder;
    const QStringList names = ScanQuickFiles(app, folder, kind);
    return position >= 0 && position < names.size() ? QDir(folder).filePath(names[position]) : QString();
}

} // namespace tarnel
