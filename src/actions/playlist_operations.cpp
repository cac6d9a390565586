/*
 * Playlist commands called with the slot that triggered them. Most forward to the playlist
 * modules, and the slot number picks the variant: direction, page, play mode or kind of removal.
 * Adding files or a folder lets auto-play start only when the add command returned true.
 */
#include "actions/area_operations.h"
#include "app/application.h"
#include "config/action_table.h"
#include "player/play_item.h"
#include "playlist/add_commands.h"
#include "playlist/near_full_state.h"
#include "playlist/playlist_search.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/random_pick.h"
#include "playlist/remove_items.h"
#include "playlist/song_lookup.h"

#include <algorithm>

namespace tarnel::operations {

void SelectCurrentSongRow(Application& app, int) {
    app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

void SelectRandomSong(Application& app, int) {
    const int row = RandomPick(app);
    // Only a positive row is selected; a pick of 0 or less leaves the selection unchanged.
    if (row > 0)
        app.playlist.view().selectAndScroll(row, false);
}

void MoveSelection(Application& app, int slot) {
    // Slot 147 moves to the previous song; any other slot moves to the next.
    SelectNeighbourSong(app, slot == 147 ? -1 : +1);
}

void PageList(Application& app, int slot) {
    // pageKey gets true for slot 150 and false for any other slot.
    app.playlist.view().pageKey(slot == 150);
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
    // Global slots subtract 144 and local ones 35, so both ranges land on modes 0..2; slot 145 and
    // slot 36 both give mode 1.
    const int mode = slot >= kFirstGlobalAction ? slot - 144 : slot - 35;
    PlayItem(app, static_cast<PlayItemMode>(mode));
}

void AbortReading(Application& app, int) {
    app.playlist.abortReading = true;
}

void SelectCurrentOrNext(Application& app, int) {
    SelectCurrentOrNextSong(app);
}

void OpenFindDialog(Application& app, int) {
    // The find dialog opens only when the playlist has rows.
    if (app.playlist.count() > 0)
        app.playlist.searchView().openFindDialog();
}

// Find next opens the dialog only when there is nothing (more) to find.
void FindNext(Application& app, int slot) {
    // When no further match is found, this falls back to OpenFindDialog, which again does nothing
    // on an empty playlist.
    if (!FindNextMatch(app))
        OpenFindDialog(app, slot);
}

void ShowQuickFind(Application& app, int) {
    app.playlist.searchView().showPanel();
}

// Remove (songs) is slot 44; Remove takes folder rows with their subtrees.
void RemoveSelectedRows(Application& app, int slot) {
    RemoveSelected(app, slot == 44);
}

void RemoveCurrentSongRow(Application& app, int) {
    // Kiosk mode ignores this command.
    if (!app.shell.kiosk)
        RemoveCurrentOnCommand(app);
}

// Remove autorefresh songs (slot 90) / non-refresh songs (91): the rows are built anew afterwards.
void RemoveRowsOfOrigin(Application& app, int slot) {
    Playlist& pl = app.playlist;
    // The command runs only when auto-refresh has folders and neither the busy state nor a reading
    // is active.
    if (!pl.autoRefresh().hasDirectories() || app.shell.busy || ReadingRunning(app))
        return;
    {
        // The removal and rebuild run inside the auto-doing state with a ReadingStatus alive. The
        // inner block ends that object's lifetime before the search and reselection.
        app.setAutoDoing(true);
        ReadingStatus status(app);
        RemoveRowsByOrigin(app, slot == 90, true);
        ResetNearFullState(app);
        pl.view().cleared();
        BuildRows(app, 0);
        app.setAutoDoing(false);
    }
    RunSearch(app);
    // The current song is found again by its path because rebuilding renumbers the rows. A result
    // of 0 leaves curItem and the selection untouched.
    const int current = FindSongByPath(pl, pl.currentSongPath);
    if (current != 0) {
        pl.curItem = current;
        pl.view().selectAndScroll(current, true);
    }
}

} // namespace tarnel::operations
