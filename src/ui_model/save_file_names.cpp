/*
 * Applies a save requester's extension rules for filters that each name one extension.
 * CompleteSaveName appends the chosen filter's extension on OK unless the name already carries one
 * that some filter claims. NameForChosenFilter strips an extension that a filter other than the
 * newly chosen one claims. Both find the owning filter by matching "*.ext" against the patterns.
 */
#include "ui_model/save_file_names.h"

namespace tarnel {

namespace {

// The extension of the name after its last "/": empty without a "." (or with only a leading one).
QString ExtensionOf(const QString& path, qsizetype* dot = nullptr) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype d = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash or at the name's start gives no extension: "dir.x/name" has
    // slash 5 and dot 3, and ".m3u" has slash -1 and dot 0.
    if (d <= slash + 1)
        return {};
    if (dot != nullptr)
        *dot = d;
    return path.mid(d + 1);
}

} // namespace

QString FilterExtension(const FileFilter& filter) {
    if (filter.patterns.isEmpty() || !filter.patterns.front().startsWith(QLatin1String("*.")))
        return {};
    return filter.patterns.front().mid(2);
}

int FilterForExtension(const std::vector<FileFilter>& filters, const QString& extension) {
    if (extension.isEmpty())
        return -1;
    const QString pattern = QLatin1String("*.") + extension;
    for (std::size_t i = 0; i < filters.size(); ++i)
        if (filters[i].patterns.contains(pattern, Qt::CaseInsensitive))
            return static_cast<int>(i);
    return -1;
}

QString CompleteSaveName(const QString& path, const std::vector<FileFilter>& filters, int chosen) {
    if (chosen < 0 || chosen >= static_cast<int>(filters.size()))
        return path;
    const QString extension = ExtensionOf(path);
    if (!extension.isEmpty() && FilterForExtension(filters, extension) >= 0)
        return path;
    const QString wanted = FilterExtension(filters[static_cast<std::size_t>(chosen)]);
    return wanted.isEmpty() ? path : path + QLatin1Char('.') + wanted;
}

QString NameForChosenFilter(const QString& name, const std::vector<FileFilter>& filters, int chosen) {
    qsizetype dot = -1;
    const QString extension = ExtensionOf(name, &dot);
    const int owner = FilterForExtension(filters, extension);
    // Only a nonempty extension can have an owner, so past this check ExtensionOf has set dot and
    // left() cuts the name there.
    if (owner < 0 || owner == chosen)
        return name;
    return name.left(dot);
}

} // namespace tarnel
