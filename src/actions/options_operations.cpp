/*
 * Options-menu operations in the (Application&, slot) form. Each one flips or sets a single
 * setting and mirrors it in the menu's check marks through app.commands. A few add a follow-up,
 * such as scrolling to the current song or applying the event sounds again.
 */
#include "actions/area_operations.h"
#include "app/application.h"
#include "app/presets.h"
#include "config/settings_file.h"
#include "playlist/formats/own_playlist_writer.h"
#include "shell/desktop_integration.h"

namespace tarnel::operations {

void ToggleFading(Application& app, int) {
    app.settings.Fading = !app.settings.Fading;
    app.commands.check(301, app.settings.Fading);
}

void ToggleSpectrum(Application& app, int) {
    // While busy, neither the spectrum flag nor its check mark changes.
    if (app.shell.busy)
        return;
    app.shell.spectrumAtStart = !app.shell.spectrumAtStart;
    app.commands.check(302, app.shell.spectrumAtStart);
    app.ports.display.spectrumSwitched();
}

void ToggleFileInfos(Application& app, int) {
    app.settings.GetFileInfos = !app.settings.GetFileInfos;
    app.commands.check(303, app.settings.GetFileInfos);
}

void ToggleFollowSong(Application& app, int) {
    Settings& s = app.settings;
    s.FollowSong = !s.FollowSong;
    app.commands.check(310, s.FollowSong);
    // Turning follow-song on jumps to the current song only when at most one row is selected, so a
    // multiple selection is kept.
    if (s.FollowSong && app.playlist.view().selectedCount() <= 1)
        app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

void ToggleRemoveOption(Application& app, int slot) {
    Settings& s = app.settings;
    // Slot 55 picks missing songs, 56 skipped songs, and any other slot played songs. The check id
    // follows as 320 + (slot - 55), so slot 57 checks 322.
    bool& option = slot == 55   ? s.RemoveMissingSongs
                   : slot == 56 ? s.RemoveSkippedSongs
                                : s.RemovePlayedSongs;
    option = !option;
    app.commands.check(320 + (slot - 55), option);
}

void SetEndSongMode(Application& app, int slot) {
    Settings& s = app.settings;
    // Slot 63 cycles through the four modes, e.g. (3 + 1) & 3 = 0. Other slots pick mode slot -
    // 59, so slot 61 gives mode 2 and radio-checks 332 within 330..333.
    s.EndSongMode = slot == 63 ? (s.EndSongMode + 1) & 3 : slot - 59;
    app.commands.radioCheck(330, 333, 330 + s.EndSongMode);
    // The MiniDisk record mode may silence the desktop's event sounds.
    ApplyEventSounds(app);
}

void SaveAll(Application& app, int) {
    app.settings.FailSave = false;
    // The settings file is written first, then the default playlist, which SaveOwnPlaylist is
    // called for with its last argument true.
    WriteSettingsFile(app, false, app.shell.spectrumAtStart);
    SaveOwnPlaylist(app, app.locations.defaultPlaylist(), true);
}

void MoreSettings(Application& app, int) {
    app.ports.dialogs.showOptions(app.str(3782));
}

void SavePresetCommand(Application& app, int) {
    SavePresetDialog(app);
}

void LoadPresetCommand(Application& app, int) {
    LoadPresetDialog(app);
}

} // namespace tarnel::operations
