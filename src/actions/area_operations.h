/*
 * Declares the operations that ActionOperationFor places in its one table, grouped by menu area,
 * with each area's bodies in its own source file. Each has the shape of ActionOperation::run,
 * taking the application and the action slot, so any of them can fill a table entry directly.
 * ExecuteAction calls one only after ActionAllowed has let its slot through, so these functions
 * check only the conditions that belong to the operation itself. The file operations shown ignore
 * the slot, except SavePlaylist, which hands it on to SavePlaylistAs.
 */
#pragma once

// The operations behind the action slots, one file per area; `ActionOperationFor` puts them in one table.

namespace tarnel {
// A forward declaration is enough because every operation takes the application by reference.
class Application;
} // namespace tarnel

namespace tarnel::operations {

// File menu (file_operations.cpp)
void NewPlaylistCommand(Application& app, int slot);
// Lets the user pick a playlist file, then empties the rows, the next-song choice and the stations
// before reading it.
void LoadPlaylistCommand(Application& app, int slot);
// Reads a chosen playlist on top of the current items. First it saves the current state to the
// default playlist when there is something to keep and the chosen file is neither the default
// playlist nor the playlist's own file.
void AddPlaylistCommand(Application& app, int slot);
// Reads the default playlist without emptying the current one first.
void LoadDefaultPlaylist(Application& app, int slot);
// Empties the playlist and reads its own file again, in the same way as Load playlist.
void ReloadPlaylist(Application& app, int slot);
// Falls back to SavePlaylistAs when the playlist has no usable name or the save fails. Both do
// nothing while the no-save-list switch is set.
void SavePlaylist(Application& app, int slot);
void SavePlaylistAs(Application& app, int slot);
void ClearPlaylistCommand(Application& app, int slot);
void RemoveMissingSongs(Application& app, int slot);
// Both deletions go through DeleteFiles: this one for the current song's file, the next one for
// the selected rows' files.
void DeleteCurrentFile(Application& app, int slot);
void DeleteSelectedFiles(Application& app, int slot);
void ShowCurrentInFileManager(Application& app, int slot);
void ShowSelectedInFileManager(Application& app, int slot);
// Hands off to QuitByQuitAction.
void Quit(Application& app, int slot);

// Transport, volume and play modes (transport_operations.cpp)
void Previous(Application& app, int slot);
void Next(Application& app, int slot);
void Play(Application& app, int slot);
void PlayOrPause(Application& app, int slot);
void Pause(Application& app, int slot);
void Stop(Application& app, int slot);
void EndSong(Application& app, int slot);
void RepeatMode(Application& app, int slot);
void ToggleRepeat(Application& app, int slot);
void IntroMode(Application& app, int slot);
void SeekBack(Application& app, int slot);
void SeekForward(Application& app, int slot);
void VolumeUp(Application& app, int slot);
void VolumeDown(Application& app, int slot);
void Mute(Application& app, int slot);
void VolumePercent(Application& app, int slot);
void PopupSoundFontMenu(Application& app, int slot);
void ShowTitleNotice(Application& app, int slot);

// The playlist view and adding items (playlist_operations.cpp)
void SelectCurrentSongRow(Application& app, int slot);
void SelectRandomSong(Application& app, int slot);
void MoveSelection(Application& app, int slot);
void PageList(Application& app, int slot);
void AddFiles(Application& app, int slot);
void AddFolder(Application& app, int slot);
void CopyToEnd(Application& app, int slot);
void Crop(Application& app, int slot);
void InvertSelection(Application& app, int slot);
void PlaySelectedItem(Application& app, int slot);
void AbortReading(Application& app, int slot);
void SelectCurrentOrNext(Application& app, int slot);
void OpenFindDialog(Application& app, int slot);
void FindNext(Application& app, int slot);
void ShowQuickFind(Application& app, int slot);
void RemoveSelectedRows(Application& app, int slot);
void RemoveCurrentSongRow(Application& app, int slot);
void RemoveRowsOfOrigin(Application& app, int slot);

// Auto-refresh and the directory list (refresh_operations.cpp)
void PerformAutoRefreshCommand(Application& app, int slot);
void DelayedAutoRefreshCommand(Application& app, int slot);
void DirectoryListCommand(Application& app, int slot);
void AutoRefreshSetupAction(Application& app, int slot);
void RefreshAllDrives(Application& app, int slot);

// Options (options_operations.cpp)
void ToggleFading(Application& app, int slot);
void ToggleSpectrum(Application& app, int slot);
void ToggleFileInfos(Application& app, int slot);
void ToggleFollowSong(Application& app, int slot);
void ToggleRemoveOption(Application& app, int slot);
void SetEndSongMode(Application& app, int slot);
void SaveAll(Application& app, int slot);
void MoreSettings(Application& app, int slot);
void SavePresetCommand(Application& app, int slot);
void LoadPresetCommand(Application& app, int slot);

// Tools and information (tools_operations.cpp)
void ResetSound(Application& app, int slot);
void OpenVolumeMixer(Application& app, int slot);
void OpenHelp(Application& app, int slot);
void AboutBox(Application& app, int slot);
void ShowPlayer(Application& app, int slot);
void ShowMenuFromKey(Application& app, int slot);
void ShowPreviousSongs(Application& app, int slot);
void RadioView(Application& app, int slot);
void RadioReconnect(Application& app, int slot);
void RadioHomepage(Application& app, int slot);

// Timers (timer_operations.cpp)
void ShowTimers(Application& app, int slot);
void ImportTimers(Application& app, int slot);
void ExportTimers(Application& app, int slot);
void ClearTimers(Application& app, int slot);

} // namespace tarnel::operations
