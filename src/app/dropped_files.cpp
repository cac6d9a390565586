/*
 * Handles files dropped onto the player and the paths carried out of it by a copy or a drag.
 * PostDroppedFiles keeps a drop in the application's deferred work and posts one job to the pump;
 * that job hands the drop to ProcessDroppedFiles. A single preset, timer or playlist file is
 * opened as such. Otherwise files are collected in the playlist's add buffer and appended in one
 * batch, and folders are scanned one after another. The first new song then gets the drop command.
 * SelectedPaths builds the outgoing list so that no path lies inside another, and CollectDragPaths
 * adds the drag permission on top of it.
 */
#include "app/dropped_files.h"

#include "app/application.h"
#include "app/presets.h"
#include "player/play_item.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/batch_append.h"
#include "playlist/cd_source.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "playlist/music_file_types.h"
#include "playlist/next_song.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"
#include "refresh/auto_refresh_list.h"
#include "timers/timer_files.h"

#include <QFileInfo>
#include <algorithm>

namespace tarnel {

namespace {

// The one dropped file opened by its kind; false when it is not a preset, timer or playlist file.
bool OpenSingleFile(Application& app, const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("tps") || suffix == QLatin1String("ini")) {
        // A preset file still counts as handled when presets are not allowed, so it is never added
        // to the playlist as a song.
        if (PresetsAllowed(app))
            LoadPreset(app, path);
        return true;
    }
    if (suffix == QLatin1String("tpt")) {
        ImportTimerFile(app, path, false);
        return true;
    }
    if (!IsPlaylistExtension(suffix))
        return false;
    const QString defaultPlaylist = app.locations.defaultPlaylist();
    const bool somethingToKeep =
        app.playlist.count() > 0 || !app.autoRefresh.directories.empty() || !app.stations.empty();
    // The current playlist is saved as the default one only when there is something worth keeping,
    // and only if the dropped file is not the default playlist itself, which would otherwise be
    // overwritten just before it is loaded.
    if (somethingToKeep && QFileInfo(defaultPlaylist).absoluteFilePath() != info.absoluteFilePath())
        SaveOwnPlaylist(app, defaultPlaylist, false);
    LoadPlaylistFile(app, path, false, false);
    return true;
}

// What the drop menu's command does to the first new song.
void ApplyDropCommand(Application& app, int command, int row) {
    Playlist& pl = app.playlist;
    // kDropInsertOnly and any unknown code land in default and leave the new songs as they are.
    switch (command) {
    case kDropMark:
        pl.view().selectAndScroll(row, false);
        break;
    case kDropPlay:
        pl.view().selectAndScroll(row, false);
        pl.songStart().stopPlayback();
        app.player.paused = false;
        pl.curItem = row;
        TransportPlay(app);
        break;
    case kDropEndSongAndPlay:
        pl.view().selectAndScroll(row, false);
        SetNextSong(app, row);
        TransportEndSong(app);
        break;
    case kDropPlayNext:
        pl.view().selectAndScroll(row, false);
        SetNextSong(app, row);
        break;
    default:
        break;
    }
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// Whether `path` lies inside `folder` (or is it).
bool Inside(const QString& path, const QString& folder) {
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The character after the folder prefix must be a slash, so "/music/a.mp3" lies inside
    // "/music", but "/musicx" does not.
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() &&
                              path.at(folder.size()) == QLatin1Char('/'));
}

} // namespace

void PostDroppedFiles(Application& app, DroppedFiles drop) {
    // Only the first waiting drop posts a job. A later drop overwrites the waiting one, and the
    // job already queued picks up the newest.
    const bool posted = app.deferred.pendingDrop.has_value();
    app.deferred.pendingDrop = std::move(drop);
    if (posted)
        return;
    app.pump.postWork([&app] {
        if (!app.deferred.pendingDrop.has_value())
            return;
        // The drop is moved out and reset before it is processed. A drop that arrives during the
        // processing therefore finds nothing waiting and posts a job of its own.
        const DroppedFiles waiting = std::move(*app.deferred.pendingDrop);
        app.deferred.pendingDrop.reset();
        ProcessDroppedFiles(app, waiting);
    });
}

void ProcessDroppedFiles(Application& app, const DroppedFiles& drop) {
    Playlist& pl = app.playlist;
    if (app.shell.busy || app.autoRefresh.reading || pl.autoRefresh().readingRunning())
        return;
    QStringList names;
    for (const QString& name : drop.names)
        if (!name.isEmpty())
            names.append(name);
    if (names.isEmpty())
        return;
    app.log(QStringLiteral("Analyzing OLE Drag Drop"));
    // A playlist load marks its own reading.
    if (names.size() == 1 && OpenSingleFile(app, names.front()))
        return;
    // The playlist keeps one slot free. With a capacity of 1000 and 999 entries, the drop is
    // ignored.
    if (pl.count() >= pl.capacity() - 1)
        return;

    app.setAutoDoing(true);
    ReadingStatus status(app);
    int command = kDropMark;
    if (drop.askCommand) {
        command = app.ports.dialogs.askDropCommand();
        // A cancelled menu, or any answer outside 1900..1904, drops the whole operation before
        // anything is added.
        if (command < kDropInsertOnly || command > kDropPlayNext) {
            app.setAutoDoing(false);
            return;
        }
    }

    const int oldCount = pl.count();
    const MusicFileTypes supported = SupportedFileTypes();
    QStringList folders;
    pl.addBuffer.clear();
    // Dropped files are checked against SupportedFileTypes, while folder scans use
    // EnabledFileTypes. Files beyond the add buffer's room are left out without notice.
    for (QString name : names) {
        const QFileInfo info(name);
        if (info.isDir() || IsCdSource(name, pl.knownOpticalDrive)) {
            // Trailing slashes are cut, but a lone "/" is kept: "/music//" becomes "/music".
            while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
                name.chop(1);
            folders.append(name);
        } else if (info.isFile() && supported.matches(name) && !pl.addBuffer.full()) {
            pl.addBuffer.add(name);
        }
    }
    if (!pl.addBuffer.empty()) {
        pl.searchResults.stale = true;
        BatchAppend(app, false, pl.addBuffer.size(), app.settings.Sorting);
    }
    if (!folders.isEmpty() && pl.count() < pl.capacity() - 1) {
        app.setBusy(true);
        pl.abortReading = false;
        pl.view().showReadingProgress(true);
        const MusicFileTypes enabled = EnabledFileTypes(app);
        const auto n = static_cast<int>(folders.size());
        // Each folder gets an equal slice of the progress range, and folder k starts at share * k.
        // With three folders the slices start at 0, share and 2 * share. The remainder of the
        // division stays unused.
        const int share = kProgressRange / n;
        for (int k = 0; k < n; ++k) {
            // An abort or a full row table stops the scan of the remaining folders.
            if (pl.abortReading || pl.rows.full())
                break;
            ScanDirectory(app, folders[k], 0, true, 0, share * k, share, enabled);
        }
        pl.view().showReadingProgress(false);
        app.setBusy(false);
    }

    // Nothing was added, so no rows are built and no command runs.
    if (pl.count() == oldCount) {
        app.setAutoDoing(false);
        return;
    }
    BuildRows(app, oldCount);
    app.setAutoDoing(false);
    LetAutoPlayStart(app);
    app.log(QStringLiteral("Postprocessing OLE Drag Drop"));
    int row = oldCount;
    // Folder nodes are skipped, so the command goes to the first real song. If oldCount is 10, row
    // 10 is a node and row 11 a song, then row 11 is used.
    while (row < pl.count() && pl.rows.isNode(row))
        ++row;
    if (row < pl.count())
        ApplyDropCommand(app, command, row);
}

QStringList SelectedPaths(Application& app, bool songsOnly) {
    Playlist& pl = app.playlist;
    if (app.shell.busy || app.autoRefresh.reading || pl.autoRefresh().readingRunning())
        return {};
    const std::vector<int> rows = pl.view().selectedRows();
    QStringList paths;
    // A single selection is taken as it is, node or song, even with songsOnly, as long as its path
    // is absolute.
    if (rows.size() == 1) {
        if (rows.front() < pl.count() && IsAbsolute(pl.rows.pathUtf8(rows.front())))
            paths.append(pl.rows.path(rows.front()));
        return paths;
    }
    for (const int row : rows) {
        if (row >= pl.count() || !IsAbsolute(pl.rows.pathUtf8(row)))
            continue;
        const bool node = pl.rows.isNode(row);
        if (songsOnly) {
            if (!node)
                paths.append(pl.rows.path(row));
            continue;
        }
        const QString path = pl.rows.path(row);
        // A path inside one already kept is skipped. A node that comes later drops the kept paths
        // inside it. For example, with "/a/b.mp3" and then node "/a" selected, only "/a" remains,
        // and a later "/a/c.mp3" is skipped.
        if (std::any_of(paths.begin(), paths.end(), [&](const QString& p) { return Inside(path, p); }))
            continue;
        if (node)
            paths.removeIf([&](const QString& p) { return Inside(p, path); });
        paths.append(path);
    }
    return paths;
}

QStringList CollectDragPaths(Application& app, bool songsOnly) {
    if (!app.shell.switches.dragOutAllowed)
        return {};
    const QStringList paths = SelectedPaths(app, songsOnly);
    // Logged only when there is something to drag.
    if (!paths.isEmpty())
        app.log(QStringLiteral("Preparing OLE Dragging"));
    return paths;
}

} // namespace tarnel
