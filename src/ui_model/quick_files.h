#pragma once

#include <QString>
#include <QStringList>

namespace tarnel {

class Application;

// The files offered in the quick menus: playlists, presets and timer settings of the documents folder.
enum class QuickFileKind { Playlists, Presets, Timers };

inline constexpr int kQuickFileLimit = 64;

// The file names (not directories) of `folder` of one kind: at most 64 in directory order, then sorted by
// name. Logs the kind's line ("  playlists", "  presets", "  timers").
QStringList ScanQuickFiles(Application& app, const QString& folder, QuickFileKind kind);
// The path of the quick menu's entry at `position` of the documents folder, as the folder lists it now;
// empty when there is no such entry.
QString ListedQuickFile(Application& app, QuickFileKind kind, int position);

} // namespace tarnel
