/*
 * Deletes the files of the selected playlist songs, or of the current song only, by moving them to
 * the desktop's trash and then dropping the rows whose files are really gone. DeleteFiles runs the
 * whole sequence: the guards, CollectPaths, suspending the loaded song when its file is in the
 * batch, TrashFiles behind a confirmation, a probe of each path on disk, RemoveRowsOfGoneFiles,
 * and at the end putting back the player state and resuming the song. Rows are removed by what the
 * file system shows after trashing, not by what the trash call reported, so a file that stayed
 * keeps its row. The busy flag is set for the whole run and cleared on each exit path.
 */
#include "shell/delete_files.h"

#include "app/application.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/compact_empty_nodes.h"
#include "playlist/next_song.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/removal_rows.h"
#include "playlist/song_lookup.h"
#include "shell/file_trash.h"

#include <QSet>
#include <QStringList>

namespace tarnel {

namespace {

// Wait in milliseconds handed to SuspendSong before the loaded song's file is trashed.
constexpr int kStopWaitMs = 500;

// The paths to delete, in row order; empty when there are none or the view is out of step with the rows.
QStringList CollectPaths(Application& app, bool currentOnly, bool& outOfSync) {
    Playlist& pl = app.playlist;
    Player& p = app.player;
    QStringList paths;
    outOfSync = false;
    // Current-only mode takes the song's path only when it is loaded, not a stream, at most two
    // playback slots are in use and the path is a regular file on disk; otherwise the list stays
    // empty and the caller logs that no files were found.
    if (currentOnly) {
        const PlaybackSlot* slot = p.current();
        if (!pl.currentSongPath.isEmpty() && p.songLoaded() && slot != nullptr && !slot->isStream &&
            p.slotsInUse <= 2 && ProbePath(pl.currentSongPath.toStdString()) == PathKind::File) {
            paths.append(pl.currentSongPath);
            // A queued next song that is this same file is unqueued, since its file is about to
            // go.
            if (pl.next.queued() && pl.next.path == pl.currentSongPath)
                ClearNextSong(app);
        }
        return paths;
    }
    QSet<QString> seen;
    // Each selected row must lie inside the playlist and map to itself in the view's item data;
    // one mismatch returns an empty list with outOfSync set, so no file is deleted from a wrong
    // row.
    for (int row : pl.view().selectedRows()) {
        if (row >= pl.count() || pl.view().itemData(row) != row) {
            outOfSync = true;
            return {};
        }
        // Rows that are not songs are skipped, and a path selected twice is collected once, so the
        // confirmation counts each file once.
        if (!pl.rows.isSong(row))
            continue;
        const QString path = pl.rows.path(row);
        if (seen.contains(path))
            continue;
        seen.insert(path);
        paths.append(path);
        // A queued next song on a row being deleted is unqueued.
        if (pl.next.queued() && pl.next.row == row)
            ClearNextSong(app);
    }
    return paths;
}

// Trashes the files after the user agreed; true when the user said no.
bool TrashFiles(Application& app, const QStringList& paths) {
    DialogPort& dialogs = app.ports.dialogs;
    // The '$' in the question text becomes the file count, so three collected paths give a
    // question that says 3.
    const QString question = app.str(2331).replace(QLatin1Char('$'), QString::number(paths.size()));
    // Any answer other than yes returns before any file is touched; the caller then probes the
    // paths, finds none missing and removes no row.
    if (dialogs.messageBox(app.str(2330), question, MessageIcon::Question, MessageButtons::YesNo) !=
        kAnswerYes)
        return true;
    int noTrash = 0;
    for (const QString& path : paths) {
        QString error;
        // Each file is tried on its own; a failure is logged and the loop goes on to the next
        // path.
        switch (TrashFile(path, error)) {
        case TrashResult::Trashed:
            break;
        case TrashResult::NotSupported:
            ++noTrash;
            app.log(QStringLiteral("  trash not supported: ") + path + QStringLiteral(": ") + error);
            break;
        case TrashResult::Failed:
            app.log(QStringLiteral("  trash failed: ") + path + QStringLiteral(": ") + error);
            break;
        }
    }
    // Files are never deleted outright: what cannot go to a trash stays, and the user is told.
    if (noTrash > 0)
        dialogs.messageBox(app.str(2330), app.str(2332).replace(QLatin1Char('$'), QString::number(noTrash)),
                           MessageIcon::Warning, MessageButtons::Ok);
    return false;
}

// Removes the rows of the files that are gone; true when the loaded song's row was among them.
void RemoveRowsOfGoneFiles(Application& app, const QSet<QString>& gone) {
    Playlist& pl = app.playlist;
    app.log(QStringLiteral("  Removing from list"));
    app.setAutoDoing(true);
    std::vector<int> rows;
    // Every song row whose path is gone is collected, not only the selected ones, so other rows of
    // the same file leave the list too.
    for (int r = 0; r < pl.count(); ++r)
        if (pl.rows.isSong(r) && gone.contains(pl.rows.path(r)))
            rows.push_back(r);
    RemoveRowsMovingCaret(app, rows);
    CompactEmptyNodes(app, false);
    app.setAutoDoing(false);
    pl.view().directoryStructureChanged();
    CheckOldItems(app);
}

} // namespace

void DeleteFiles(Application& app, bool currentOnly) {
    Playlist& pl = app.playlist;
    // Nothing happens when deleting is disabled in the settings, the delete lock still holds at
    // the current steady time, the shell is busy, a reading runs or secure mode is on.
    if (!app.settings.AllowFileDeleting || pl.deleteLock.locked(app.clock.steadyMs()) || app.shell.busy ||
        ReadingRunning(app) || app.shell.secure)
        return;
    app.log(QStringLiteral("Deleting files"));
    app.log(QStringLiteral("  Preparing to delete files"));
    app.setBusy(true);
    bool outOfSync = false;
    const QStringList paths = CollectPaths(app, currentOnly, outOfSync);
    if (outOfSync) {
        app.ports.dialogs.messageBox(
            QStringLiteral("Warning"),
            QStringLiteral("Playlist is out of sync, please report this error.\rDeleting is aborted"),
            MessageIcon::Warning, MessageButtons::Ok);
        app.setBusy(false);
        return;
    }
    if (paths.isEmpty()) {
        app.log(QStringLiteral("  no files found"));
        app.setBusy(false);
        return;
    }
    // Only a loaded song whose path is in the batch is suspended before trashing and resumed
    // afterwards.
    const bool loadedAffected = app.player.songLoaded() && paths.contains(pl.currentSongPath);
    // The previous player state is kept so it can be put back once deleting ends.
    const PlayerState before = app.shell.playerState;
    app.setPlayerState(PlayerState::DeletingFiles);
    if (loadedAffected)
        SuspendSong(app, kStopWaitMs);

    app.log(QStringLiteral("  Deleting from medium"));
    const bool aborted = TrashFiles(app, paths);
    app.log(QStringLiteral("  returned ") + QString::number(aborted ? 1 : 0));

    // A path counts as gone only when it is missing on disk after the trash step, whatever
    // TrashFiles returned.
    QSet<QString> gone;
    for (const QString& path : paths)
        if (ProbePath(path.toStdString()) == PathKind::Missing)
            gone.insert(path);
    const bool loadedGone = loadedAffected && gone.contains(pl.currentSongPath);
    if (!gone.isEmpty())
        RemoveRowsOfGoneFiles(app, gone);

    // The old state comes back only if nothing replaced DeletingFiles meanwhile.
    if (app.shell.playerState == PlayerState::DeletingFiles)
        app.setPlayerState(before);
    app.log(QStringLiteral("  post processing"));
    // A loaded song whose file went moves on with Advance; one whose file stayed is resumed with
    // Restart.
    if (loadedAffected)
        ResumeSong(app, loadedGone ? ResumeMode::Advance : ResumeMode::Restart);
    app.setBusy(false);
}

} // namespace tarnel
