/*
 * Keeps the auto-refresh folder list absolute, sorted, free of duplicates and nesting, and within
 * kMaxDirectories.
 */
#include "refresh/auto_refresh_list.h"

#include <algorithm>

namespace tarnel {

namespace {

// `inner` lies inside `outer` (not equal to it).
bool LiesInside(const QString& inner, const QString& outer) {
    if (outer == QLatin1String("/"))
        return inner.size() > 1;
    // The next character must be '/', so "/music2" does not lie inside "/music".
    return inner.size() > outer.size() + 1 && inner.startsWith(outer) &&
           inner[outer.size()] == QLatin1Char('/');
}

} // namespace

bool AutoRefreshList::addDirectory(const QString& folder) {
    if (static_cast<int>(directories.size()) >= kMaxDirectories)
        return false;
    QString dir = folder;
    // Trailing slashes go, but "/" itself stays as the root.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (!dir.startsWith(QLatin1Char('/')))
        return false;
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) {
        if (*it == dir || LiesInside(dir, *it))
            return false;
    }
    // A new folder takes the place of listed folders inside it: adding "/m" to {"/m/a", "/n"}
    // leaves {"/m", "/n"}.
    std::erase_if(directories, [&dir](const QString& d) { return LiesInside(d, dir); });
    const auto at = std::upper_bound(directories.begin(), directories.end(), dir);
    directories.insert(at, dir);
    return true;
}

} // namespace tarnel
