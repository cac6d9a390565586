#include "actions/area_operations.h"
#include "app/application.h"
#include "app/shutdown.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/playlist_reset.h"
#include "playlist/remove_items.h"
#include "shell/delete_files.h"
#include "shell/file_manager.h"

#include <QFileInfo>

namespace tarnel::operations {

void NewPlaylistCommand(Application& app, int) {
    NewPlaylist(app);
    app.stations.clear();
    app.autoRefresh.directories.clear();
}

void LoadDefaultPlaylist(Application& app, int) {
    LoadPlaylistFile(app, app.locations.defaultPlaylist(), false, false);
}

void ReloadPlaylist(Application& app, int) {
    LoadPlaylistFile(app, app.playlist.file.fileName, false, false);
}

// Only the own format can be written so far; a playlist that needs another name or format waits for the
// save dialog and the foreign writers.
void SavePlaylist(Application& app, int) {
    const PlaylistFileState& file = app.playlist.file;
    if (file.needsSaveAs || QFileInfo(file.fileName).suffix().compare(u"m3u8", Qt::CaseInsensitive) != 0) {
        app.log(QStringLiteral("Save playlist: the save dialog is not available yet"));
        return;
    }
    SaveOwnPlaylist(app, file.fileName, true);
}

void ClearPlaylistCommand(Application& app, int) {
    ClearPlaylist(app);
}

void RemoveMissingSongs(Application& app, int) {
    RemoveAllMissing(app);
}

void DeleteCurrentFile(Application& app, int) {
    DeleteFiles(app, true);
}

void DeleteSelectedFiles(Application& app, int) {
    DeleteFiles(app, false);
}

void ShowCurrentInFileManager(Application& app, int) {
    ShowInFileManager(app.playlist.currentSongPath);
}

void ShowSelectedInFileManager(Application& app, int) {
    Playlist& pl = app.playlist;
    const int caret = pl.view().caretIndex();
    if (caret >= 0 && caret < pl.count())
        ShowInFileManager(pl.rows.path(caret));
}

void Quit(Application& app, int) {
    switch (app.shell.switches.quitAction) {
    case QuitAction::Plain:
        PlainQuit(app);
        break;
    case QuitAction::ShutDownComputer:
    case QuitAction::Hibernate:
    case QuitAction::Standby:
    case QuitAction::SessionDialog:
        // The power countdown and the session's log-out dialog come with the power integration.
        app.log(QStringLiteral("Quit: the power countdown is not available yet"));
        break;
    }
}

} // namespace tarnel::operations
