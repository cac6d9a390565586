/*
 * Holds the fixed table of every action slot, indexed by slot number, with each slot's name and up
 * to two menu command codes, and looks entries up by number or by name. Empty entries are unused
 * slots with no name and both codes 0. Action() guards the index range. ActionSlotByName scans the
 * table for a name, so settings, presets and timers can all turn text into a slot.
 */
#include "config/action_table.h"

namespace tarnel {

namespace {

// The position in the array is the slot number, so an entry cannot be moved or removed without
// renumbering every slot after it; the trailing comments mark every tenth slot. An entry written
// with one code has 0 as its second, GlobPlayOrPause fills both, and named entries written with {}
// have no menu command. Slot 114 stays empty between the last local slot 113 and the first global
// slot 115. Several global entries carry the same codes as their local counterparts, e.g.
// GlobPlayPrev and PlayPrev.
constexpr std::array<ActionInfo, kActionCount> kActions = {{
    {},
    {u"FileAddFile", {10}},
    {u"FileAddDir", {11}},
    {u"FileAddPL", {12}},
    {u"FileRefreshDrv", {22}},
    {u"FileNewPL", {30}},
    {u"FileLoadPL", {31}},
    {},
    {u"FileLoadDefPL", {36}},
    {u"FileReloadPL", {34}},
    {u"FileSavePL", {40}}, // 10
    {u"FileSavePLAs", {41}},
    {u"FileClearPL", {50}},
    {u"FileRemAllMiss", {70}},
    {u"FileQuit", {60}},
    {},
    {u"PlayPrev", {101}},
    {u"PlayPlay", {}},
    {u"PlayPause", {}},
    {u"PlayStop", {104}},
    {u"PlayNext", {105}}, // 20
    {u"PlayEnd", {106}},
    {u"PlayRepeatSingle", {110}},
    {u"PlayRepAll", {111}},
    {u"PlayRepRandom", {112}},
    {u"PlayRepToggle", {113}},
    {u"PlayIntroMode", {119}},
    {u"PlaySeekBack", {120}},
    {u"PlaySeekFore", {121}},
    {},
    {u"PlayCurSelect", {131}}, // 30
    {u"PlayCurRemove", {132}},
    {u"PlayCurDelete", {133}},
    {u"PlayCurExplorer", {134}},
    {},
    {u"PLstSkipToSong", {201}},
    {u"PLstEndToSong", {202}},
    {u"PLstPlayNext", {203}},
    {u"PLstFindCur", {210}},
    {u"PLstSelRandom", {214}},
    {u"PLstFindDialog", {211}}, // 40
    {u"PLstFindNextMatch", {212}},
    {u"PLstFindQuick", {213}},
    {u"PLstInvertSelection", {220}},
    {u"PLstRemoveSongs", {221}},
    {u"PLstRemove", {222}},
    {u"PLstCopyToEnd", {223}},
    {u"PLstCrop", {224}},
    {u"PLstDelete", {230}},
    {u"PLstExplorer", {250}},
    {}, // 50
    {u"OptnFading", {301}},
    {u"OptnSpektrum", {302}},
    {u"OptnFileInfos", {303}},
    {u"OptnFollowSong", {310}},
    {u"OptnRemoveMissing", {320}},
    {u"OptnRemoveSkipped", {321}},
    {u"OptnRemovePlayed", {322}},
    {},
    {u"OptnEndSongDefault", {330}},
    {u"OptnEndSongCrossfade", {331}}, // 60
    {u"OptnEndSongMiniDiskMode", {332}},
    {u"OptnEndSongStop", {333}},
    {u"OptnEndSongToggle", {339}},
    {},
    {u"OptnVolUp", {341}},
    {u"OptnVolDown", {342}},
    {u"OptnVolMute", {345}},
    {u"OptnVol10", {346}},
    {u"OptnVol20", {347}},
    {u"OptnVol30", {348}}, // 70
    {u"OptnVol40", {349}},
    {u"OptnVol50", {350}},
    {u"OptnVol60", {351}},
    {u"OptnVol70", {352}},
    {u"OptnVol80", {353}},
    {u"OptnVol90", {354}},
    {u"OptnVol100", {355}},
    {},
    {u"OptnPresetSave", {461}},
    {u"OptnPresetLoad", {462}}, // 80
    {u"OptnSaveAll", {470}},
    {u"OptnMoreSettings", {360}},
    {},
    {u"ToolWebRadioGoto", {406}},
    {u"ToolWebRadioReconnect", {407}},
    {u"ToolWebRadioHomepage", {408}},
    {},
    {u"ToolAutoRfPerformDef", {411}},
    {u"ToolAutoRfPerformAlt", {412}},
    {u"ToolAutoRfRemoveDef", {413}}, // 90
    {u"ToolAutoRfRemoveInv", {414}},
    {u"ToolAutoRfSetup", {415}},
    {},
    {u"ToolDirGoto", {420}},
    {u"ToolDirListAsCombo", {424}},
    {u"ToolDirListOnTop", {425}},
    {u"ToolDirListOnLeft", {426}},
    {u"ToolDirListAutoPos", {427}},
    {u"ToolDirListToggle", {423}},
    {u"ToolDirListInc", {429}}, // 100
    {u"ToolDirListDec", {428}},
    {u"ToolShowPrevSongs", {421}},
    {},
    {u"ToolTimerSetup", {441}},
    {u"ToolTimerImport", {442}},
    {u"ToolTimerExport", {443}},
    {u"ToolClearAll", {444}},
    {u"ToolPopupSoundFontsMenu", {452}},
    {u"ToolResetSndSystem", {450}},
    {u"ToolOpenVolMixer", {455}}, // 110
    {},
    {u"InfoHelp", {501}},
    {u"InfoAbout", {502}},
    {},
    {u"GlobPlayPrev", {101}},
    {u"GlobPlayPlay", {102}},
    {u"GlobPlayOrPause", {102, 103}},
    {u"GlobPlayPause", {103}},
    {u"GlobPlayStop", {104}},
    {u"GlobPlayNext", {105}}, // 120
    {u"GlobPlayEnd", {106}},
    {u"GlobRepSingle", {110}},
    {u"GlobRepAll", {111}},
    {u"GlobRepRandom", {112}},
    {u"GlobRepToggle", {113}},
    {u"GlobIntroMode", {119}},
    {u"GlobSeekBack", {120}},
    {u"GlobSeekFore", {121}},
    {},
    {u"GlobVolUp", {341}}, // 130
    {u"GlobVolDown", {342}},
    {u"GlobVolMute", {}},
    {u"GlobVol10", {}},
    {u"GlobVol20", {}},
    {u"GlobVol30", {}},
    {u"GlobVol40", {}},
    {u"GlobVol50", {}},
    {u"GlobVol60", {}},
    {u"GlobVol70", {}},
    {u"GlobVol80", {}}, // 140
    {u"GlobVol90", {}},
    {u"GlobVol100", {}},
    {u"GlobPLstDefToSong", {}},
    {u"GlobPLstSkipToSong", {}},
    {u"GlobPLstEndToSong", {}},
    {u"GlobPLstPlayNext", {}},
    {u"GlobPLstSelPrev", {}},
    {u"GlobPLstSelNext", {}},
    {u"GlobPLstPageUp", {}},
    {u"GlobPLstPageDown", {}}, // 150
    {u"GlobPLstFindCurNext", {}},
    {u"GlobPLstSelRandom", {}},
    {u"GlobToolWebRadioGoto", {406}},
    {u"GlobToolWebRadioReconnect", {407}},
    {u"GlobToolWebRadioHomepage", {408}},
    {u"GlobToolAutoRfPerformDef", {411}},
    {u"GlobToolAutoRfPerformAlt", {412}},
    {u"GlobShowPlayerDef", {800}},
    {u"GlobShowPlayerAlt", {}},
    {u"GlobShowMenuDef", {}}, // 160
    {u"GlobShowMenuAdv", {}},
    {u"GlobShowMenuVol", {}},
    {u"GlobShowTitle", {810}},
    {u"GlobPlayCurRemove", {132}},
    {u"GlobPlayCurDelete", {133}},
    {u"GlobPlayCurExplorer", {134}},
    {u"GlobToolResetSndSystem", {450}},
    {u"GlobToolOpenVolMixer", {455}},
    {u"GlobFileQuit", {60}},
    {u"GlobAbortReading", {419}}, // 170
}};

} // namespace

// An index outside 0..170 yields a static empty entry instead of reading past the array, so a bad
// slot gives an empty name and zero codes, and the reference stays valid.
const ActionInfo& Action(int slot) {
    static const ActionInfo none;
    if (slot < 0 || slot >= kActionCount)
        return none;
    return kActions[static_cast<std::size_t>(slot)];
}

// Compares without regard to case, so the argument need not really be upper-case; e.g. "playstop"
// and "PLAYSTOP" both give 19. The scan is linear over all 171 slots and returns the lowest
// matching slot.
int ActionSlotByName(QStringView upperName) {
    // An empty name returns at once; the name check in the loop would also skip every unused slot.
    if (upperName.isEmpty())
        return -1;
    for (int slot = 0; slot < kActionCount; ++slot) {
        const QStringView name = kActions[static_cast<std::size_t>(slot)].name;
        if (!name.isEmpty() && name.compare(upperName, Qt::CaseInsensitive) == 0)
            return slot;
    }
    return -1;
}

} // namespace tarnel
