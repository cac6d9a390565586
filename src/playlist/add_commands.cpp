/*
 * Implements the commands that add songs: picking files or a folder through the dialog port, and
 * copying or cropping the playlist to its selected songs. Each command checks AddingRefused first,
 * and the requester-based commands check again after the dialog returns. Selected rows are staged
 * in the playlist's add buffer and handed to BatchAppend. Picked files are appended directly under
 * one folder row and then passed to BuildRows. ReadingStatus holds the reading-files state for a
 * scope.
 */
#include "playlist/add_commands.h"

#include "app/application.h"
#include "base/utf8_text.h"
#include "config/layer_settings.h"
#include "playlist/batch_append.h"
#include "playlist/music_file_types.h"
#include "playlist/path_order.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"
#include "playlist/song_lookup.h"
#include "refresh/auto_refresh_list.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <string>
#include <vector>

namespace tarnel {

namespace {

QStringList UsedExtensions(const Application& app) {
    const QStringList& supported = EngineFileTypes();
    QStringList used;
    // The static pattern is built once and splits the setting on '|', ',' or ';'. Each part is
    // trimmed, lower-cased, kept only if the engine supports it, and added once.
    static const QRegularExpression separators(QStringLiteral("[|,;]"));
    for (const QString& part : app.settings.UsedFileTypes.split(separators, Qt::SkipEmptyParts)) {
        const QString ext = part.trimmed().toLower();
        if (supported.contains(ext) && !used.contains(ext))
            used.append(ext);
    }
    // An empty setting, or one naming no supported type, falls back to every engine type.
    return used.isEmpty() ? supported : used;
}

FileFilter FilterOf(const QString& text, const QStringList& extensions) {
    FileFilter f;
    QString shown = text;
    // Each '$' in the shown text becomes the extensions joined by '/'. For example, "Music ($)"
    // with mp3 and ogg gives "Music (mp3/ogg)".
    f.text = shown.replace(QLatin1Char('$'), extensions.join(QLatin1Char('/')));
    for (const QString& ext : extensions)
        f.patterns.append(QLatin1String("*.") + ext);
    return f;
}

// The selected songs' paths into the add buffer, in row order. Folder rows are left out: the songs get
// their folder rows anew.
int CollectSelectedSongs(Application& app) {
    Playlist& pl = app.playlist;
    pl.addBuffer.clear();
    for (const int row : pl.view().selectedRows()) {
        if (row < 0 || row >= pl.count() || pl.rows.isNode(row))
            continue;
        // add fails for an empty path or a full buffer, and only the full case ends the loop;
        // empty paths are just skipped.
        if (!pl.addBuffer.add(pl.rows.pathUtf8(row)) && pl.addBuffer.full())
            break;
    }
    return pl.addBuffer.size();
}

bool CopyOrCropAllowed(Application& app) {
    Playlist& pl = app.playlist;
    return pl.count() > 1 && pl.count() < pl.capacity() - 1 && pl.view().selectedCount() >= 1 &&
           !ReadingRunning(app);
}

} // namespace

bool ReadingRunning(Application& app) {
    return app.autoRefresh.reading || app.playlist.autoRefresh().readingRunning();
}

MusicFileTypes SupportedFileTypes() {
    return MusicFileTypes(EngineFileTypes());
}

MusicFileTypes EnabledFileTypes(const Application& app) {
    return MusicFileTypes(UsedExtensions(app));
}

bool AddingRefused(Application& app, bool command) {
    Playlist& pl = app.playlist;
    // Refused once the row count reaches one less than the capacity.
    return (command && app.shell.busy) || ReadingRunning(app) || pl.count() >= pl.capacity() - 1;
}

ReadingStatus::ReadingStatus(Application& app) : m_app(app), m_before(app.shell.playerState) {
    app.setPlayerState(PlayerState::ReadingFiles);
}

ReadingStatus::~ReadingStatus() {
    // The earlier state comes back only if the state is still ReadingFiles, so a state set
    // meanwhile by other code is kept.
    if (m_app.shell.playerState == PlayerState::ReadingFiles)
        m_app.setPlayerState(m_before);
}

bool AddFilesCommand(Application& app) {
    Playlist& pl = app.playlist;
    DialogPort& dialogs = app.ports.dialogs;
    if (AddingRefused(app, true))
        return false;
    const std::vector<FileFilter> filters = {FilterOf(app.str(1201), UsedExtensions(app)),
                                             FilterOf(app.str(1202), EngineFileTypes())};
    const QStringList chosen = dialogs.openFiles(app.str(1200), pl.lastAddFilesFolder, filters);
    // The requester may have run events: look again.
    if (chosen.isEmpty() || AddingRefused(app, true))
        return false;

    // All chosen files lie in one folder.
    const QString first = chosen.front();
    // For "/music/a.mp3", slash is 6 and the folder is "/music". For "/a.mp3", slash is 0, the
    // folder stays empty and the remembered folder becomes "/". With no slash, the remembered
    // folder is unchanged.
    const qsizetype slash = first.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? first.left(slash) : QString();
    pl.lastAddFilesFolder = slash >= 0 ? (slash == 0 ? QStringLiteral("/") : folder) : pl.lastAddFilesFolder;

    ReadingStatus status(app);
    // The count before any append is recorded so that truncate can drop the folder row again when
    // no song gets added.
    const int nodeRow = pl.count();
    int depth = 0;
    if (!folder.isEmpty()) {
        if (!pl.rows.append(QStringView(folder), kDirectoryNode))
            return false;
        depth = 1;
    }
    const MusicFileTypes supported = SupportedFileTypes();
    std::vector<std::string> names;
    for (const QString& path : chosen) {
        if (static_cast<int>(names.size()) >= pl.capacity())
            break;
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (!name.isEmpty() && supported.matches(name))
            names.push_back(ToUtf8(name));
    }
    if (app.settings.Sorting)
        std::sort(names.begin(), names.end(),
                  [](const std::string& a, const std::string& b) { return NameLess(a, b); });
    const std::string prefix = folder.isEmpty() ? std::string() : ToUtf8(folder) + '/';
    int added = 0;
    for (const std::string& name : names) {
        // append fails once the playlist is full; the loop stops there and keeps the songs already
        // added.
        if (!pl.rows.append(std::string_view(prefix + name), static_cast<std::uint16_t>(depth)))
            break;
        ++added;
    }
    if (added == 0) {
        pl.rows.truncate(nodeRow);
        return false;
    }
    BuildRows(app, nodeRow);
    pl.view().selectAndScroll(nodeRow, false);
    return true;
}

bool AddDirectoryCommand(Application& app) {
    Playlist& pl = app.playlist;
    DialogPort& dialogs = app.ports.dialogs;
    if (AddingRefused(app, true))
        return false;
    QString folder = dialogs.chooseFolder(app.str(1210), pl.lastAddDirectory);
    // Trailing slashes are removed, but a lone "/" is kept.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (folder.isEmpty() || AddingRefused(app, true))
        return false;
    app.setAutoDoing(true);
    AddDirectory(app, folder, false, EnabledFileTypes(app));
    app.setAutoDoing(false);
    return true;
}

void CopyToPlaylistEnd(Application& app) {
    Playlist& pl = app.playlist;
    if (!CopyOrCropAllowed(app))
        return;
    const int n = CollectSelectedSongs(app);
    if (n == 0)
        return;
    pl.searchResults.stale = true;
    BatchAppend(app, true, n, app.settings.Sorting);
}

void CropPlaylist(Application& app) {
    Playlist& pl = app.playlist;
    if (!CopyOrCropAllowed(app))
        return;
    const int n = CollectSelectedSongs(app);
    if (n == 0)
        return;
    pl.searchResults.stale = true;
    // The selection is collected before the playlist is cleared; the add buffer holds its own copy
    // of the path text, so the paths outlive the removed rows.
    ClearPlaylist(app);
    BatchAppend(app, true, n, app.settings.Sorting);
    CheckOldItems(app);
    if (pl.curItem != 0)
        pl.view().selectAndScroll(pl.curItem, true);
}

void InvertPlaylistSelection(Application& app) {
    app.playlist.view().invertSelection();
}

} // namespace tarnel
