/*
 * Connects each numbered action slot to the code that carries it out. kOperations holds one entry
 * per slot: either a handler built with Op(), or, through Gap(), a text naming what the slot waits
 * for; empty entries have neither. Every handler takes the application and the slot it was called
 * for. Handlers shared by twin slots (a local and a global one, or a run such as the volume steps)
 * work out their mode from that number. ActionOperationFor() is the way in, and it returns an
 * empty entry for slots outside the table.
 */
#include "actions/action_operations.h"

#include "app/application.h"
#include "app/shutdown.h"
#include "config/action_table.h"
#include "config/settings_file.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/formats/own_playlist_writer.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/play_item.h"
#include "playlist/playlist_reset.h"
#include "playlist/random_pick.h"

#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <array>

namespace tarnel {

namespace {

using Run = void (*)(Application&, int);

// ---- file commands ----

void NewPlaylistCommand(Application& app, int) {
    // Besides the new playlist, also empties the station list and the auto-refresh directories.
    NewPlaylist(app);
    app.stations.clear();
    app.autoRefresh.directories.clear();
}

void LoadDefaultPlaylist(Application& app, int) {
    LoadPlaylistFile(app, app.locations.defaultPlaylist(), false, false);
}

void ReloadPlaylist(Application& app, int) {
    // Loads again from the file name recorded in the current playlist state.
    LoadPlaylistFile(app, app.playlist.file.fileName, false, false);
}

// Only the own format can be written so far; a playlist that needs another name or format waits for the
// save dialog and the foreign writers.
void SavePlaylist(Application& app, int) {
    const PlaylistFileState& file = app.playlist.file;
    // Only a playlist with a chosen name and the .m3u8 suffix, compared without case, is written:
    // "list.M3U8" passes, while "list.m3u" or a playlist flagged needsSaveAs is only logged.
    if (file.needsSaveAs || QFileInfo(file.fileName).suffix().compare(u"m3u8", Qt::CaseInsensitive) != 0) {
        app.log(QStringLiteral("Save playlist: the save dialog is not available yet"));
        return;
    }
    SaveOwnPlaylist(app, file.fileName, true);
}

void ClearPlaylistCommand(Application& app, int) {
    ClearPlaylist(app);
}

void Quit(Application& app, int) {
    // Only the plain quit ends the program here; every other quit action logs and leaves the
    // player running.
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

// ---- transport ----

void Previous(Application& app, int) {
    // The transport handlers ignore the slot, so local and global twins behave alike.
    TransportPrevious(app);
}
void Next(Application& app, int) {
    TransportNext(app);
}
void Play(Application& app, int) {
    TransportPlay(app);
}
void PlayOrPause(Application& app, int) {
    TransportPlayOrPause(app);
}
void Pause(Application& app, int) {
    TransportPauseToggle(app);
}
void Stop(Application& app, int) {
    TransportStop(app);
}
void EndSong(Application& app, int) {
    TransportEndSong(app);
}
// Repeat single, all, random: slots 22..24 and 122..124.
void RepeatMode(Application& app, int slot) {
    // Slots at or above kFirstGlobalAction are offset by 122, the rest by 22, so 23 and 123 both
    // give mode 1, repeat all.
    TransportSetRepeatMode(app, slot >= kFirstGlobalAction ? slot - 122 : slot - 22);
}
void ToggleRepeat(Application& app, int) {
    TransportToggleRepeatMode(app);
}
void IntroMode(Application& app, int) {
    TransportToggleIntroMode(app);
}
void SeekBack(Application& app, int) {
    // The sign gives the direction; the size of the step is left to TransportSeek.
    TransportSeek(app, -1);
}
void SeekForward(Application& app, int) {
    TransportSeek(app, +1);
}
void VolumeUp(Application& app, int) {
    TransportVolumeUp(app);
}
void VolumeDown(Application& app, int) {
    TransportVolumeDown(app);
}
void Mute(Application& app, int) {
    TransportVolumeMute(app);
}
// 10 %..100 %: slots 68..77 and 133..142.
void VolumePercent(Application& app, int slot) {
    // Passes a step from 1 to 10: slots 68 and 133 give 1, slots 77 and 142 give 10.
    TransportVolumePercent(app, slot >= kFirstGlobalAction ? slot - 132 : slot - 67);
}
void SoundFontMenu(Application& app, int) {
    TransportPopupSoundFontMenu(app);
}

// ---- playlist view ----

void SelectCurrentSongRow(Application& app, int) {
    // Puts the selection on the row of the playing item.
    app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

void SelectRandomSong(Application& app, int) {
    const int row = RandomPick(app);
    // Only a row above 0 is taken; any other result of RandomPick leaves the selection as it was.
    if (row > 0)
        app.playlist.view().selectAndScroll(row, false);
}

void MoveSelection(Application& app, int slot) {
    PlaylistViewPort& view = app.playlist.view();
    const int rows = view.rowCount();
    // With no rows there is no row to move the caret to.
    if (rows == 0)
        return;
    const int caret = view.caretIndex();
    // Slot 147 moves up and stops at row 0; any other slot moves down and stops at the last row.
    // For example, caret 0 with slot 147 stays at 0, and caret 9 of 10 rows with slot 148 stays at
    // 9.
    const int row = slot == 147 ? std::max(caret - 1, 0) : std::min(caret + 1, rows - 1);
    view.selectAndScroll(row, false);
}

// ---- options ----

void ToggleFading(Application& app, int) {
    app.settings.Fading = !app.settings.Fading;
    // Each option toggle flips its setting and then sets the matching command's check mark to the
    // new value, so the menu and the setting agree.
    app.commands.check(301, app.settings.Fading);
}

void ToggleFileInfos(Application& app, int) {
    app.settings.GetFileInfos = !app.settings.GetFileInfos;
    app.commands.check(303, app.settings.GetFileInfos);
}

void ToggleFollowSong(Application& app, int) {
    Settings& s = app.settings;
    s.FollowSong = !s.FollowSong;
    app.commands.check(310, s.FollowSong);
    // Turning following on jumps to the current song only when at most one row is selected, so a
    // selection of several rows is kept.
    if (s.FollowSong && app.playlist.view().selectedCount() <= 1)
        app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

void ToggleRemoveOption(Application& app, int slot) {
    Settings& s = app.settings;
    // Slot 55 maps to missing songs, 56 to skipped songs, and anything else (in the table only 57)
    // to played songs.
    bool& option = slot == 55   ? s.RemoveMissingSongs
                   : slot == 56 ? s.RemoveSkippedSongs
                                : s.RemovePlayedSongs;
    option = !option;
    // Check ids follow the slots: 55 gives 320, 56 gives 321, 57 gives 322.
    app.commands.check(320 + (slot - 55), option);
}

void SetEndSongMode(Application& app, int slot) {
    Settings& s = app.settings;
    // Slots 59..62 set modes 0..3 directly; slot 63 steps to the next mode and wraps with & 3, so
    // mode 3 becomes 0.
    s.EndSongMode = slot == 63 ? (s.EndSongMode + 1) & 3 : slot - 59;
    // Marks exactly the command of the new mode among the four in 330..333.
    app.commands.radioCheck(330, 333, 330 + s.EndSongMode);
}

void SaveAll(Application& app, int) {
    // Clears FailSave first, then writes the settings and the default playlist in that order.
    app.settings.FailSave = false;
    WriteSettingsFile(app, false, app.shell.spectrumAtStart);
    // The playlist goes to the default playlist file, not to the file last loaded.
    SaveOwnPlaylist(app, app.locations.defaultPlaylist(), true);
}

// ---- tools ----

void ResetSound(Application& app, int) {
    TransportResetSoundSystem(app);
}

// The desktop's mixer for the PulseAudio server the player plays through.
void OpenVolumeMixer(Application& app, int) {
    // startDetached() returns false when the program cannot be launched, for instance when it is
    // not installed; only then is the failure logged.
    if (!QProcess::startDetached(QStringLiteral("pavucontrol"), {}))
        app.log(QStringLiteral("Could not start the volume control (pavucontrol)"));
}

void AboutBox(Application& app, int) {
    app.ports.dialogs.messageBox(app.str(3700 + 113), app.shell.aboutText, MessageIcon::Information,
                                 MessageButtons::Ok);
}

void ShowPlayer(Application& app, int) {
    // Shows the main window in its normal state before touching the selection.
    app.ports.window.showMainWindow(ShowState::Normal);
    // As when following is switched on, the current row is selected only when at most one row is
    // selected.
    if (app.playlist.view().selectedCount() <= 1)
        app.playlist.view().selectAndScroll(app.playlist.curItem, false);
}

// ---- adding items ----

void AddFiles(Application& app, int) {
    AddFilesCommand(app);
}
void AddFolder(Application& app, int) {
    AddDirectoryCommand(app);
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
    // Slot 143 takes the default way of playing, as a double-click does, and needs no mode.
    if (slot == 143) {
        PlayDefaultItem(app);
        return;
    }
    // Global slots 144..146 and local slots 35..37 both map to modes 0..2. For example, 145 and 36
    // give 1 (end song), and the value is cast straight to PlayItemMode.
    const int mode = slot >= kFirstGlobalAction ? slot - 144 : slot - 35;
    PlayItem(app, static_cast<PlayItemMode>(mode));
}

void AbortReading(Application& app, int) {
    // Only raises the flag and returns at once; nothing here waits for the reading to stop.
    app.playlist.abortReading = true;
}

// A slot that runs a handler; waitsFor stays null.
constexpr ActionOperation Op(Run run) {
    return {run, nullptr};
}
// A slot with no handler, only a text naming what it waits for.
constexpr ActionOperation Gap(const char* waitsFor) {
    return {nullptr, waitsFor};
}

// Slot -> operation. Local and global twins share one entry each.
constexpr std::array<ActionOperation, kActionCount> kOperations = {{
    /*0*/ {},
    /*1 FileAddFile*/ Op(AddFiles),
    /*2 FileAddDir*/ Op(AddFolder),
    /*3 FileAddPL*/ Gap("the add-playlist dialog (adding items)"),
    /*4 FileRefreshDrv*/ Gap("drive detection and refresh"),
    /*5 FileNewPL*/ Op(NewPlaylistCommand),
    /*6 FileLoadPL*/ Gap("the load-playlist dialog"),
    /*7*/ {},
    /*8 FileLoadDefPL*/ Op(LoadDefaultPlaylist),
    /*9 FileReloadPL*/ Op(ReloadPlaylist),
    /*10 FileSavePL*/ Op(SavePlaylist),
    /*11 FileSavePLAs*/ Gap("the save dialog and the foreign playlist writers"),
    /*12 FileClearPL*/ Op(ClearPlaylistCommand),
    /*13 FileRemAllMiss*/ Gap("removing missing songs (removing items)"),
    /*14 FileQuit*/ Op(Quit),
    /*15*/ {},
    /*16 PlayPrev*/ Op(Previous),
    /*17 PlayPlay*/ Op(Play),
    /*18 PlayPause*/ Op(Pause),
    /*19 PlayStop*/ Op(Stop),
    /*20 PlayNext*/ Op(Next),
    /*21 PlayEnd*/ Op(EndSong),
    /*22 PlayRepeatSingle*/ Op(RepeatMode),
    /*23 PlayRepAll*/ Op(RepeatMode),
    /*24 PlayRepRandom*/ Op(RepeatMode),
    /*25 PlayRepToggle*/ Op(ToggleRepeat),
    /*26 PlayIntroMode*/ Op(IntroMode),
    /*27 PlaySeekBack*/ Op(SeekBack),
    /*28 PlaySeekFore*/ Op(SeekForward),
    /*29*/ {},
    /*30 PlayCurSelect*/ Op(SelectCurrentSongRow),
    /*31 PlayCurRemove*/ Gap("removing the current song on command (removing items)"),
    /*32 PlayCurDelete*/ Gap("deleting files (removing items)"),
    /*33 PlayCurExplorer*/ Gap("showing a file in the file manager"),
    /*34*/ {},
    /*35 PLstSkipToSong*/ Op(PlaySelectedItem),
    /*36 PLstEndToSong*/ Op(PlaySelectedItem),
    /*37 PLstPlayNext*/ Op(PlaySelectedItem),
    /*38 PLstFindCur*/ Gap("selecting the current / next song (searching)"),
    /*39 PLstSelRandom*/ Op(SelectRandomSong),
    /*40 PLstFindDialog*/ Gap("the find dialog (searching)"),
    /*41 PLstFindNextMatch*/ Gap("find next (searching)"),
    /*42 PLstFindQuick*/ Gap("quick find (searching)"),
    /*43 PLstInvertSelection*/ Op(InvertSelection),
    /*44 PLstRemoveSongs*/ Gap("removing songs (removing items)"),
    /*45 PLstRemove*/ Gap("removing items"),
    /*46 PLstCopyToEnd*/ Op(CopyToEnd),
    /*47 PLstCrop*/ Op(Crop),
    /*48 PLstDelete*/ Gap("deleting files (removing items)"),
    /*49 PLstExplorer*/ Gap("showing a file in the file manager"),
    /*50*/ {},
    /*51 OptnFading*/ Op(ToggleFading),
    /*52 OptnSpektrum*/ Gap("the spectrum analyzer"),
    /*53 OptnFileInfos*/ Op(ToggleFileInfos),
    /*54 OptnFollowSong*/ Op(ToggleFollowSong),
    /*55 OptnRemoveMissing*/ Op(ToggleRemoveOption),
    /*56 OptnRemoveSkipped*/ Op(ToggleRemoveOption),
    /*57 OptnRemovePlayed*/ Op(ToggleRemoveOption),
    /*58*/ {},
    /*59 OptnEndSongDefault*/ Op(SetEndSongMode),
    /*60 OptnEndSongCrossfade*/ Op(SetEndSongMode),
    /*61 OptnEndSongMiniDiskMode*/ Op(SetEndSongMode),
    /*62 OptnEndSongStop*/ Op(SetEndSongMode),
    /*63 OptnEndSongToggle*/ Op(SetEndSongMode),
    /*64*/ {},
    /*65 OptnVolUp*/ Op(VolumeUp),
    /*66 OptnVolDown*/ Op(VolumeDown),
    /*67 OptnVolMute*/ Op(Mute),
    /*68 OptnVol10*/ Op(VolumePercent),
    /*69 OptnVol20*/ Op(VolumePercent),
    /*70 OptnVol30*/ Op(VolumePercent),
    /*71 OptnVol40*/ Op(VolumePercent),
    /*72 OptnVol50*/ Op(VolumePercent),
    /*73 OptnVol60*/ Op(VolumePercent),
    /*74 OptnVol70*/ Op(VolumePercent),
    /*75 OptnVol80*/ Op(VolumePercent),
    /*76 OptnVol90*/ Op(VolumePercent),
    /*77 OptnVol100*/ Op(VolumePercent),
    /*78*/ {},
    /*79 OptnPresetSave*/ Gap("presets"),
    /*80 OptnPresetLoad*/ Gap("presets"),
    /*81 OptnSaveAll*/ Op(SaveAll),
    /*82 OptnMoreSettings*/ Gap("the options dialog"),
    /*83*/ {},
    /*84 ToolWebRadioGoto*/ Gap("the internet radio view"),
    /*85 ToolWebRadioReconnect*/ Gap("internet radio: reconnect"),
    /*86 ToolWebRadioHomepage*/ Gap("internet radio: homepage"),
    /*87*/ {},
    /*88 ToolAutoRfPerformDef*/ Gap("auto-refresh"),
    /*89 ToolAutoRfPerformAlt*/ Gap("auto-refresh"),
    /*90 ToolAutoRfRemoveDef*/ Gap("auto-refresh"),
    /*91 ToolAutoRfRemoveInv*/ Gap("auto-refresh"),
    /*92 ToolAutoRfSetup*/ Gap("the auto-refresh setup dialog"),
    /*93*/ {},
    /*94 ToolDirGoto*/ Gap("the directory list"),
    /*95 ToolDirListAsCombo*/ Gap("the directory list"),
    /*96 ToolDirListOnTop*/ Gap("the directory list"),
    /*97 ToolDirListOnLeft*/ Gap("the directory list"),
    /*98 ToolDirListAutoPos*/ Gap("the directory list"),
    /*99 ToolDirListToggle*/ Gap("the directory list"),
    /*100 ToolDirListInc*/ Gap("the directory list"),
    /*101 ToolDirListDec*/ Gap("the directory list"),
    /*102 ToolShowPrevSongs*/ Gap("the previous-songs view"),
    /*103*/ {},
    /*104 ToolTimerSetup*/ Gap("timers"),
    /*105 ToolTimerImport*/ Gap("timers"),
    /*106 ToolTimerExport*/ Gap("timers"),
    /*107 ToolClearAll*/ Gap("timers"),
    /*108 ToolPopupSoundFontsMenu*/ Op(SoundFontMenu),
    /*109 ToolResetSndSystem*/ Op(ResetSound),
    /*110 ToolOpenVolMixer*/ Op(OpenVolumeMixer),
    /*111*/ {},
    /*112 InfoHelp*/ Gap("opening the help pages in the browser"),
    /*113 InfoAbout*/ Op(AboutBox),
    /*114*/ {},
    /*115 GlobPlayPrev*/ Op(Previous),
    /*116 GlobPlayPlay*/ Op(Play),
    /*117 GlobPlayOrPause*/ Op(PlayOrPause),
    /*118 GlobPlayPause*/ Op(Pause),
    /*119 GlobPlayStop*/ Op(Stop),
    /*120 GlobPlayNext*/ Op(Next),
    /*121 GlobPlayEnd*/ Op(EndSong),
    /*122 GlobRepSingle*/ Op(RepeatMode),
    /*123 GlobRepAll*/ Op(RepeatMode),
    /*124 GlobRepRandom*/ Op(RepeatMode),
    /*125 GlobRepToggle*/ Op(ToggleRepeat),
    /*126 GlobIntroMode*/ Op(IntroMode),
    /*127 GlobSeekBack*/ Op(SeekBack),
    /*128 GlobSeekFore*/ Op(SeekForward),
    /*129*/ {},
    /*130 GlobVolUp*/ Op(VolumeUp),
    /*131 GlobVolDown*/ Op(VolumeDown),
    /*132 GlobVolMute*/ Op(Mute),
    /*133 GlobVol10*/ Op(VolumePercent),
    /*134 GlobVol20*/ Op(VolumePercent),
    /*135 GlobVol30*/ Op(VolumePercent),
    /*136 GlobVol40*/ Op(VolumePercent),
    /*137 GlobVol50*/ Op(VolumePercent),
    /*138 GlobVol60*/ Op(VolumePercent),
    /*139 GlobVol70*/ Op(VolumePercent),
    /*140 GlobVol80*/ Op(VolumePercent),
    /*141 GlobVol90*/ Op(VolumePercent),
    /*142 GlobVol100*/ Op(VolumePercent),
    /*143 GlobPLstDefToSong*/ Op(PlaySelectedItem),
    /*144 GlobPLstSkipToSong*/ Op(PlaySelectedItem),
    /*145 GlobPLstEndToSong*/ Op(PlaySelectedItem),
    /*146 GlobPLstPlayNext*/ Op(PlaySelectedItem),
    /*147 GlobPLstSelPrev*/ Op(MoveSelection),
    /*148 GlobPLstSelNext*/ Op(MoveSelection),
    /*149 GlobPLstPageUp*/ Gap("paging the playlist view"),
    /*150 GlobPLstPageDown*/ Gap("paging the playlist view"),
    /*151 GlobPLstFindCurNext*/ Gap("selecting the current / next song (searching)"),
    /*152 GlobPLstSelRandom*/ Op(SelectRandomSong),
    /*153 GlobToolWebRadioGoto*/ Gap("the internet radio view"),
    /*154 GlobToolWebRadioReconnect*/ Gap("internet radio: reconnect"),
    /*155 GlobToolWebRadioHomepage*/ Gap("internet radio: homepage"),
    /*156 GlobToolAutoRfPerformDef*/ Gap("auto-refresh"),
    /*157 GlobToolAutoRfPerformAlt*/ Gap("auto-refresh"),
    /*158 GlobShowPlayerDef*/ Op(ShowPlayer),
    /*159 GlobShowPlayerAlt*/ Gap("showing the player without taking the focus (main window)"),
    /*160 GlobShowMenuDef*/ Gap("popping up the menu (menus)"),
    /*161 GlobShowMenuAdv*/ Gap("popping up the advanced menu (menus)"),
    /*162 GlobShowMenuVol*/ Gap("popping up the volume menu (menus)"),
    /*163 GlobShowTitle*/ Gap("the title notice"),
    /*164 GlobPlayCurRemove*/ Gap("removing the current song on command (removing items)"),
    /*165 GlobPlayCurDelete*/ Gap("deleting files (removing items)"),
    /*166 GlobPlayCurExplorer*/ Gap("showing a file in the file manager"),
    /*167 GlobToolResetSndSystem*/ Op(ResetSound),
    /*168 GlobToolOpenVolMixer*/ Op(OpenVolumeMixer),
    /*169 GlobFileQuit*/ Op(Quit),
    /*170 GlobAbortReading*/ Op(AbortReading),
}};

} // namespace

// The table is indexed directly by slot, so each entry must stay at the index its comment gives. A
// slot below 0, or at kActionCount or beyond, gets the static empty entry with both run and
// waitsFor null, so callers always receive a valid reference.
const ActionOperation& ActionOperationFor(int slot) {
    static constexpr ActionOperation none{};
    if (slot < 0 || slot >= kActionCount)
        return none;
    return kOperations[static_cast<std::size_t>(slot)];
}

} // namespace tarnel
