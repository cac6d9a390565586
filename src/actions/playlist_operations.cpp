#include "actions/area_operations.h"
#include "app/application.h"
#include "config/action_table.h"
#include "player/play_item.h"
#include "playlist/add_commands.h"
#include "playlist/random_pick.h"

#include <algorithm>

namespace tarnel::operations {

void SelectCurrentSongRow(Application& app, int) {
    app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

void SelectRandomSong(Application& app, int) {
    const int row = RandomPick(app);
    if (row > 0)
        app.playlist.view().selectAndScroll(row, false);
}

void MoveSelection(Application& app, int slot) {
    PlaylistViewPort& view = app.playlist.view();
    const int rows = view.rowCount();
    if (rows == 0)
        return;
    const int caret = view.caretIndex();
    const int row = slot == 147 ? std::max(caret - 1, 0) : std::min(caret + 1, rows - 1);
    view.selectAndScroll(row, false);
}

void AddFiles(Application& app, int) {
    if (AddFilesCommand(app))
        LetAutoPlayStart(app);
}
void AddFolder(Application& app, int) {
    if (AddDirectoryCommand(app))
        LetAutoPlayStart(app);
}
void CopyToEnd(Application& app, int) {
    CopyToPlaylistEnd(app);
}
void Crop(Application& app, int) {
    CropPlaylist(app);
}
void InvertSelection(Application& app, int) {
    InvertPlaylistSelection(app);
}

// Play item (skip song), (end song), next: slots 35..37 and 144..146; 143 the double-click way.
void PlaySelectedItem(Application& app, int slot) {
    if (slot == 143) {
        PlayDefaultItem(app);
        return;
    }
    const int mode = slot >= kFirstGlobalAction ? slot - 144 : slot - 35;
    PlayItem(app, static_cast<PlayItemMode>(mode));
}

void AbortReading(Application& app, int) {
    app.playlist.abortReading = true;
}

} // namespace tarnel::operations
