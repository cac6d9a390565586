/*
 * Checks the action table against a fixed list of every named slot, and checks which slots
 * ActionAllowed refuses in each mode. The fixture builds an Application over FakeShell with
 * English strings and default key bindings. Each test sets shell flags, launch switches or
 * settings, then compares the set that Refused collects over kSlots with an expected set. The busy
 * test clears each flag before setting the next, so one condition cannot hide the other.
 */
#include "actions/action_rules.h"
#include "actions/execute_action.h"
#include "config/action_table.h"
#include "support/fakes.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <vector>

using namespace tarnel;
using tarnel::test::FakeShell;

namespace {

// One expected row: slot number, name as the table spells it, English description, and the nonzero
// menu codes in table order; an empty list means no menu item shows the slot.
struct SlotRow {
    int slot;
    const char16_t* name;
    const char16_t* description;
    std::vector<int> codes;
};

// Every named slot with its description and the menu codes that show it.
const std::vector<SlotRow> kSlots = {
    {1, u"FileAddFile", u"Add file(s)", {10}},
    {2, u"FileAddDir", u"Add directory", {11}},
    {3, u"FileAddPL", u"Add playlist...", {12}},
    {4, u"FileRefreshDrv", u"Refresh drive content (all drives)", {22}},
    {5, u"FileNewPL", u"New playlist", {30}},
    {6, u"FileLoadPL", u"Load playlist", {31}},
    {8, u"FileLoadDefPL", u"Load default playlist", {36}},
    {9, u"FileReloadPL", u"Reload playlist", {34}},
    {10, u"FileSavePL", u"Save playlist", {40}},
    {11, u"FileSavePLAs", u"Save playlist as", {41}},
    {12, u"FileClearPL", u"Clear playlist", {50}},
    {13, u"FileRemAllMiss", u"Remove all missing songs", {70}},
    {14, u"FileQuit", u"Quit (Shutdown/Hibernate/Standby)", {60}},
    {16, u"PlayPrev", u"Previous song", {101}},
    {17, u"PlayPlay", u"Play", {}},
    {18, u"PlayPause", u"(Un)pause", {}},
    {19, u"PlayStop", u"Stop / repeal next song", {104}},
    {20, u"PlayNext", u"Next song", {105}},
    {21, u"PlayEnd", u"End song", {106}},
    {22, u"PlayRepeatSingle", u"Repeat single", {110}},
    {23, u"PlayRepAll", u"Repeat all", {111}},
    {24, u"PlayRepRandom", u"Repeat Random", {112}},
    {25, u"PlayRepToggle", u"Toggle repeat modes", {113}},
    {26, u"PlayIntroMode", u"Intro mode", {119}},
    {27, u"PlaySeekBack", u"Seek back", {120}},
    {28, u"PlaySeekFore", u"Seek forward", {121}},
    {30, u"PlayCurSelect", u"Select", {131}},
    {31, u"PlayCurRemove", u"Remove", {132}},
    {32, u"PlayCurDelete", u"Remove and delete file", {133}},
    {33, u"PlayCurExplorer", u"Open in Explorer", {134}},
    {35, u"PLstSkipToSong", u"Play item (skip song)", {201}},
    {36, u"PLstEndToSong", u"Play item (end song)", {202}},
    {37, u"PLstPlayNext", u"Play next", {203}},
    {38, u"PLstFindCur", u"Select current / next song", {210}},
    {39, u"PLstSelRandom", u"Select random song", {214}},
    {40, u"PLstFindDialog", u"Find...", {211}},
    {41, u"PLstFindNextMatch", u"Find next", {212}},
    {42, u"PLstFindQuick", u"Find quick...", {213}},
    {43, u"PLstInvertSelection", u"Invert selection", {220}},
    {44, u"PLstRemoveSongs", u"Remove song(s)", {221}},
    {45, u"PLstRemove", u"Remove", {222}},
    {46, u"PLstCopyToEnd", u"Copy to playlist end", {223}},
    {47, u"PLstCrop", u"Crop in empty playlist", {224}},
    {48, u"PLstDelete", u"Remove and delete file(s)", {230}},
    {49, u"PLstExplorer", u"Open in Explorer", {250}},
    {51, u"OptnFading", u"Fading", {301}},
    {52, u"OptnSpektrum", u"(LED) Spectrum analyzer", {302}},
    {53, u"OptnFileInfos", u"Show file infos", {303}},
    {54, u"OptnFollowSong", u"Follow current song", {310}},
    {55, u"OptnRemoveMissing", u"Remove missing songs", {320}},
    {56, u"OptnRemoveSkipped", u"Remove m. skipped/ended songs", {321}},
    {57, u"OptnRemovePlayed", u"Remove played songs", {322}},
    {59, u"OptnEndSongDefault", u"Continous playback", {330}},
    {60, u"OptnEndSongCrossfade", u"Crossfading", {331}},
    {61, u"OptnEndSongMiniDiskMode", u"MiniDisk record mode", {332}},
    {62, u"OptnEndSongStop", u"Stop after each song", {333}},
    {63, u"OptnEndSongToggle", u"Toggle endsong-processing", {339}},
    {65, u"OptnVolUp", u"Volume up", {341}},
    {66, u"OptnVolDown", u"Volume down", {342}},
    {67, u"OptnVolMute", u"Mute", {345}},
    {68, u"OptnVol10", u"10%", {346}},
    {69, u"OptnVol20", u"20%", {347}},
    {70, u"OptnVol30", u"30%", {348}},
    {71, u"OptnVol40", u"40%", {349}},
    {72, u"OptnVol50", u"50%", {350}},
    {73, u"OptnVol60", u"60%", {351}},
    {74, u"OptnVol70", u"70%", {352}},
    {75, u"OptnVol80", u"80%", {353}},
    {76, u"OptnVol90", u"90%", {354}},
    {77, u"OptnVol100", u"100%", {355}},
    {79, u"OptnPresetSave", u"Save preset", {461}},
    {80, u"OptnPresetLoad", u"Load preset", {462}},
    {81, u"OptnSaveAll", u"Save settings/default playlist", {470}},
    {82, u"OptnMoreSettings", u"More settings", {360}},
    {84, u"ToolWebRadioGoto", u"Internet radio", {406}},
    {85, u"ToolWebRadioReconnect", u"(Restart) internet radio", {407}},
    {86, u"ToolWebRadioHomepage", u"Open internet radio homepage", {408}},
    {88, u"ToolAutoRfPerformDef", u"Perform autorefresh", {411}},
    {89, u"ToolAutoRfPerformAlt", u"Delayed autorefresh", {412}},
    {90, u"ToolAutoRfRemoveDef", u"Remove autorefresh songs", {413}},
    {91, u"ToolAutoRfRemoveInv", u"Remove non-refresh songs", {414}},
    {92, u"ToolAutoRfSetup", u"Autorefresh setup", {415}},
    {94, u"ToolDirGoto", u"Go to directory list", {420}},
    {95, u"ToolDirListAsCombo", u"Show as dropdown list", {424}},
    {96, u"ToolDirListOnTop", u"Show on top", {425}},
    {97, u"ToolDirListOnLeft", u"Show on left", {426}},
    {98, u"ToolDirListAutoPos", u"Auto position", {427}},
    {99, u"ToolDirListToggle", u"Toggle position", {423}},
    {100, u"ToolDirListInc", u"Enlarge", {429}},
    {101, u"ToolDirListDec", u"Shrink", {428}},
    {102, u"ToolShowPrevSongs", u"Show previous songs", {421}},
    {104, u"ToolTimerSetup", u"Show / edit", {441}},
    {105, u"ToolTimerImport", u"Load timers", {442}},
    {106, u"ToolTimerExport", u"Save timers", {443}},
    {107, u"ToolClearAll", u"Clear all timers", {444}},
    {108, u"ToolPopupSoundFontsMenu", u"Show MIDI instruments menu", {452}},
    {109, u"ToolResetSndSystem", u"Reset sound system", {450}},
    {110, u"ToolOpenVolMixer", u"Open volume control", {455}},
    {112, u"InfoHelp", u"Help", {501}},
    {113, u"InfoAbout", u"About", {502}},
    {115, u"GlobPlayPrev", u"Previous", {101}},
    {116, u"GlobPlayPlay", u"Play", {102}},
    {117, u"GlobPlayOrPause", u"Play/Pause", {102, 103}},
    {118, u"GlobPlayPause", u"(Un)pause", {103}},
    {119, u"GlobPlayStop", u"Stop (repeal next song)", {104}},
    {120, u"GlobPlayNext", u"Next", {105}},
    {121, u"GlobPlayEnd", u"End song", {106}},
    {122, u"GlobRepSingle", u"Repeat single", {110}},
    {123, u"GlobRepAll", u"Repeat all", {111}},
    {124, u"GlobRepRandom", u"Repeat random", {112}},
    {125, u"GlobRepToggle", u"Toggle repeat mode", {113}},
    {126, u"GlobIntroMode", u"Intro mode", {119}},
    {127, u"GlobSeekBack", u"Seek back", {120}},
    {128, u"GlobSeekFore", u"Seek forward", {121}},
    {130, u"GlobVolUp", u"Volume up", {341}},
    {131, u"GlobVolDown", u"Volume down", {342}},
    {132, u"GlobVolMute", u"Mute", {}},
    {133, u"GlobVol10", u"10%", {}},
    {134, u"GlobVol20", u"20%", {}},
    {135, u"GlobVol30", u"30%", {}},
    {136, u"GlobVol40", u"40%", {}},
    {137, u"GlobVol50", u"50%", {}},
    {138, u"GlobVol60", u"60%", {}},
    {139, u"GlobVol70", u"70%", {}},
    {140, u"GlobVol80", u"80%", {}},
    {141, u"GlobVol90", u"90%", {}},
    {142, u"GlobVol100", u"100%", {}},
    {143, u"GlobPLstDefToSong", u"Play selected item (default action)", {}},
    {144, u"GlobPLstSkipToSong", u"Play selected item (skip song)", {}},
    {145, u"GlobPLstEndToSong", u"Play selected item (end song)", {}},
    {146, u"GlobPLstPlayNext", u"Play selected item next", {}},
    {147, u"GlobPLstSelPrev", u"Select previous song", {}},
    {148, u"GlobPLstSelNext", u"Select next song", {}},
    {149, u"GlobPLstPageUp", u"Page up", {}},
    {150, u"GlobPLstPageDown", u"Page down", {}},
    {151, u"GlobPLstFindCurNext", u"Select current (next) song", {}},
    {152, u"GlobPLstSelRandom", u"Select random item", {}},
    {153, u"GlobToolWebRadioGoto", u"Internet radio", {406}},
    {154, u"GlobToolWebRadioReconnect", u"(Re)start internet radio", {407}},
    {155, u"GlobToolWebRadioHomepage", u"Open internet radio homepage", {408}},
    {156, u"GlobToolAutoRfPerformDef", u"Perform autorefresh", {411}},
    {157, u"GlobToolAutoRfPerformAlt", u"Delayed autorefresh", {412}},
    {158, u"GlobShowPlayerDef", u"Show Tarnel", {800}},
    {159, u"GlobShowPlayerAlt", u"Show Tarnel (passiv)", {}},
    {160, u"GlobShowMenuDef", u"Show menu", {}},
    {161, u"GlobShowMenuAdv", u"Show advanced menu", {}},
    {162, u"GlobShowMenuVol", u"Show volume menu", {}},
    {163, u"GlobShowTitle", u"Show title bar", {810}},
    {164, u"GlobPlayCurRemove", u"Remove current song", {132}},
    {165, u"GlobPlayCurDelete", u"Remove & delete current song", {133}},
    {166, u"GlobPlayCurExplorer", u"Open current file in explorer", {134}},
    {167, u"GlobToolResetSndSystem", u"Reset sound system", {450}},
    {168, u"GlobToolOpenVolMixer", u"Open volume control", {455}},
    {169, u"GlobFileQuit", u"Quit (Shutdown/Hibernate/Standby)", {60}},
    {170, u"GlobAbortReading", u"Abort reading", {419}},
};

// Slot numbers that have no action; their count plus the kSlots rows must equal kActionCount, and
// each must have an empty name.
const std::set<int> kUnused = {0, 7, 15, 29, 34, 50, 58, 64, 78, 83, 87, 93, 103, 111, 114, 129};

// Slots that are refused from a kiosk user with the default settings (PlaylistDoubleClick 1, no --volume).
std::set<int> KioskRefused() {
    // Written with each regular slot beside its global twin where one exists, e.g. 16 with 115 and
    // 22 with 122.
    std::set<int> s = {1,   2,  3,   5,   6,   8,   9,   10,  11,  12,  13,  16,  115, 18,  118, 22,
                       122, 23, 123, 24,  124, 25,  125, 26,  126, 27,  127, 28,  128, 31,  164, 32,
                       165, 33, 166, 43,  44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  55,  56,
                       57,  59, 60,  61,  62,  63,  84,  153, 85,  154, 86,  155, 88,  156, 89,  157,
                       90,  91, 92,  104, 105, 106, 107, 79,  80,  81,  82,  109, 167, 110, 168, 160,
                       161, 17, 116, 20,  120, 35,  144, 108, 112, 162, 170};
    // Both volume ranges, 65..77 and 130..142, are refused whole because the default run has no
    // --volume switch.
    for (int v = 65; v <= 77; ++v)
        s.insert(v);
    for (int v = 130; v <= 142; ++v)
        s.insert(v);
    return s;
}

// Secure mode alone takes away the file-changing and browsing actions.
const std::set<int> kSecureRefused = {1, 3, 6, 11, 32, 165, 33, 166, 48, 49, 105, 106, 79, 80, 112};

class ActionTableTest : public ::testing::Test {
protected:
    // f is declared before app, so the fakes exist when app's constructor takes their clock, pump,
    // ports and sink.
    ActionTableTest() : app(f.clock, f.pump, f.ports(), f.sink()) {
        app.strings.load(Language::English);
        app.settings.Keys = DefaultKeyBindings();
        app.settings.AllowFileDeleting = true; // so that only the mode decides
        // With saving on, slot 81 is refused only when a test turns it off, as the last switch
        // test does.
        app.shell.settingsSaving = true;
    }
    // Collects the kSlots rows that ActionAllowed turns down for the given source; unused slots
    // are never asked, so expected sets hold only named slots.
    std::set<int> Refused(bool fromUser) {
        std::set<int> refused;
        for (const SlotRow& row : kSlots)
            if (!ActionAllowed(app, row.slot, fromUser))
                refused.insert(row.slot);
        return refused;
    }
    FakeShell f;
    Application app;
};

} // namespace

TEST_F(ActionTableTest, EverySlotHasItsNameDescriptionAndMenuCodes) {
    // A new action therefore needs either a row in kSlots or an entry in kUnused, or the counts
    // stop adding up.
    ASSERT_EQ(kSlots.size() + kUnused.size(), static_cast<std::size_t>(kActionCount));
    for (const SlotRow& row : kSlots) {
        SCOPED_TRACE(row.slot);
        const QString name = QString::fromUtf16(row.name);
        EXPECT_EQ(ActionName(row.slot).toString(), name);
        // Looking up the upper-cased name must still give the slot back.
        EXPECT_EQ(ActionSlotByName(name.toUpper()), row.slot);
        // The file-manager actions carry this system's wording; every other description is the table's.
        const QString description = app.str(kActionDescriptionBase + row.slot);
        // For these three slots only a leading '#' is ruled out; their exact text is not compared.
        if (row.slot == 33 || row.slot == 49 || row.slot == 166)
            EXPECT_FALSE(description.startsWith(u'#'));
        else
            EXPECT_EQ(description, QString::fromUtf16(row.description));
        std::vector<int> codes;
        // The table's code list carries zero entries, which are skipped; the real codes are
        // compared in order, so slot 117 must list 102 before 103.
        for (int c : Action(row.slot).codes)
            if (c != 0)
                codes.push_back(c);
        EXPECT_EQ(codes, row.codes);
    }
    for (int slot : kUnused)
        EXPECT_TRUE(ActionName(slot).isEmpty()) << slot;
}

TEST_F(ActionTableTest, IdleNormalModeRefusesOnlyWhatSwitchesAndSettingsTakeAway) {
    // With default settings and file deleting allowed, a user may run every named slot.
    EXPECT_TRUE(Refused(true).empty());
    app.settings.AllowFileDeleting = false;
    // Only the three remove-and-delete slots depend on AllowFileDeleting.
    EXPECT_EQ(Refused(true), (std::set<int>{32, 165, 48}));
}

TEST_F(ActionTableTest, BusyRefusesEverythingButShowingThePlayerAndAbortingAReading) {
    // The same expectation holds for the user and for timers or remote requests.
    for (bool fromUser : {true, false}) {
        app.shell.busy = true;
        std::set<int> expected;
        for (const SlotRow& row : kSlots)
            expected.insert(row.slot);
        // Only the two show-player slots and Abort reading stay allowed.
        expected.erase(158);
        expected.erase(159);
        expected.erase(170);
        EXPECT_EQ(Refused(fromUser), expected);
        // Busy is cleared before the reading flag is set, so the second check proves the reading
        // blocks on its own.
        app.shell.busy = false;
        app.autoRefresh.reading = true; // an automatic reading blocks the same way
        EXPECT_EQ(Refused(fromUser), expected);
        app.autoRefresh.reading = false;
    }
}

TEST_F(ActionTableTest, KioskLimitsTheUserButNotTimersAndRemoteRequests) {
    app.shell.kiosk = true;
    // The user is refused exactly KioskRefused(), built for PlaylistDoubleClick 1 and no --volume.
    EXPECT_EQ(Refused(true), KioskRefused());
    // Timers and remote requests keep everything but what kiosk mode removes for all sources.
    EXPECT_EQ(Refused(false), (std::set<int>{31, 164, 84, 153, 108, 170}));
}

TEST_F(ActionTableTest, KioskPlaylistDoubleClickAndVolumeSwitch) {
    app.shell.kiosk = true;
    struct Case {
        int doubleClick;
        bool volume;
        std::set<int> allowed, refused;
    };
    // PlaylistDoubleClick 0 keeps both play groups and refuses the volume slots; 1 keeps the
    // end-song group and refuses skip/play; 2 with --volume brings back the volume slots,
    // including 162, and refuses both play groups.
    const Case cases[] = {
        {0, false, {17, 116, 20, 120, 35, 144, 21, 121, 36, 145}, {65, 130, 142, 162}},
        {1, false, {21, 121, 36, 145}, {17, 116, 20, 120, 35, 144}},
        {2, true, {65, 66, 77, 130, 142, 162}, {17, 20, 35, 21, 121, 36, 145}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doubleClick);
        // Both settings are written on every pass, so no case inherits the one before.
        app.settings.PlaylistDoubleClick = c.doubleClick;
        app.shell.switches.volume = c.volume;
        for (int slot : c.allowed)
            EXPECT_TRUE(ActionAllowed(app, slot, true)) << slot;
        for (int slot : c.refused)
            EXPECT_FALSE(ActionAllowed(app, slot, true)) << slot;
    }
}

TEST_F(ActionTableTest, SecureModeRefusesTheFileChangingAndBrowsingActions) {
    app.shell.secure = true;
    // Secure mode refuses the same slots whatever the source.
    EXPECT_EQ(Refused(true), kSecureRefused);
    EXPECT_EQ(Refused(false), kSecureRefused);
}

TEST_F(ActionTableTest, SwitchesTakeTheirActionsAway) {
    struct Case {
        // A pointer to one LaunchSwitches member, so a single loop can turn on each switch in
        // turn.
        bool LaunchSwitches::*flag;
        std::set<int> refused;
    };
    const Case cases[] = {
        {&LaunchSwitches::noQuit, {14, 169}},
        {&LaunchSwitches::noSaveListMenu, {10, 11}},
        {&LaunchSwitches::noSetup, {81, 82, 92}},
        {&LaunchSwitches::noPresets, {79, 80}},
        {&LaunchSwitches::noTimer, {104, 105, 106, 107}},
        {&LaunchSwitches::noUserAutoRefresh, {88, 89, 90, 91, 92, 156, 157}},
        {&LaunchSwitches::noAutoSetup, {92}},
        {&LaunchSwitches::noSpectrum, {52}},
    };
    for (const Case& c : cases) {
        // Reset to defaults, so only this case's switch is on.
        app.shell.switches = LaunchSwitches{};
        app.shell.switches.*c.flag = true;
        // noUserAutoRefresh also refuses 92, the setup slot that noAutoSetup refuses on its own.
        EXPECT_EQ(Refused(true), c.refused);
    }
    // Saving the settings also needs a run that writes them (not --nosavesettings, not kiosk).
    app.shell.switches = LaunchSwitches{};
    // With all switches off, a run that does not save settings refuses only slot 81.
    app.shell.settingsSaving = false;
    EXPECT_EQ(Refused(true), (std::set<int>{81}));
}
