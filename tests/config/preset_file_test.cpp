/*
 * Checks presets. ReadPresetLines applies a preset's lines on top of existing settings, clamping
 * or ignoring out-of-range values and refusing machine lines with a log entry. It returns the new
 * record with flags telling which follow-ups are due. PresetFileLines writes a preset back in a
 * fixed order.
 */
#include "config/layer_settings.h"
#include "config/settings_file.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// One reading case: the preset's lines, a change that turns Before() into the expected result, the
// log lines the reading must produce, and whether it runs in secure mode.
struct PresetCase {
    const char* name;
    QStringList lines;
    std::function<void(Settings&)> expect; // applied to the settings before the preset
    QStringList log = {};
    bool secure = false;
};

// Starts from non-default values so a test can see which ones a preset resets, such as the title
// position and full title, and which ones survive it, such as deleting and the folder flags.
Settings Before() {
    Settings s = DefaultSettings(EngineSettingsFacts());
    s.TitlesPosition = 7;
    s.ShowFullTitle = true;
    s.AllowFileDeleting = true;
    s.RegisterFolders = 0xA;
    return s;
}

// Copies the lines into the vector ReadPresetLines takes and appends each logged line to log,
// which must not be null.
PresetReading Read(const Settings& before, const QStringList& lines, bool secure, QStringList* log) {
    return ReadPresetLines(before, std::vector<QString>(lines.begin(), lines.end()), secure,
                           [log](const QString& line) { log->append(line); });
}

// A preset without a line for the title position or the full title sets them back; so does every case below.
void NoTitleLines(Settings& s) {
    s.TitlesPosition = 0;
    s.ShowFullTitle = false;
}

TEST(PresetReading, EachLineFollowsThePresetRules) {
    // Unlike the settings file, a preset line replaces the folder flags whole (0xA becomes 5) and
    // clamps IntroMode to a magnitude of at least 20 (-5 becomes -20). It logs unknown names
    // between semicolons. A secure run keeps AllowFileDeleting as it was.
    const PresetCase cases[] = {
        {"only 1 allows deleting", {"AllowFileDeleting=2"}, [](Settings& s) { s.AllowFileDeleting = false; }},
        {"1 allows deleting", {"AllowFileDeleting=1"}, [](Settings&) {}},
        {"secure mode keeps deleting as it is", {"AllowFileDeleting=0"}, [](Settings&) {}, {}, true},
        {"each folder flag takes its bit", {"RegisterFolders=5"}, [](Settings& s) { s.RegisterFolders = 5; }},
        {"crossfade clamped low", {"CrossfadeTime=0"}, [](Settings& s) { s.CrossfadeTime = 2; }},
        {"crossfade clamped high", {"crossfadetime=99"}, [](Settings& s) { s.CrossfadeTime = 20; }},
        {"volume clamped", {"Volume=300"}, [](Settings& s) { s.Volume = 255; }},
        {"panning clamped", {"TrackerPanSeperation=-4"}, [](Settings& s) { s.TrackerPanSeperation = 0; }},
        {"out-of-range click ignored",
         {"TrayLeftClick=7", "TrayRightClick=2"},
         [](Settings& s) { s.TrayRightClick = 2; }},
        {"directory list width out of range ignored",
         {"DirectoryListLeftWidth=81", "DirectoryListTopHeight=8"},
         [](Settings& s) { s.DirectoryListTopHeight = 8; }},
        {"intro magnitude clamped", {"IntroMode=-5"}, [](Settings& s) { s.IntroMode = -20; }},
        {"old name of the format picture", {"GETMP3FORMAT=0"}, [](Settings& s) { s.GetFileFormat = false; }},
        {"title lines taken",
         {"TitlesPosition=3", "ShowFullTitle=1"},
         [](Settings& s) { s.TitlesPosition = 3, s.ShowFullTitle = true; }},
        {"tray settings are not taken", {"TrayIcon=0", "TrayMinimize=1"}, [](Settings&) {}},
        {"machine lines are refused",
         {"OutputDevice=Other", "PlayerWindowPos=1,2,3,4", "FailSave=1", "CDDA=1", "NoVerWarn=9",
          "PlayerWindowState=2", "CDDAJitterCorrection=1"},
         [](Settings&) {},
         {"Tag not supported in presets (tag ignored): OutputDevice",
          "Tag not supported in presets (tag ignored): PlayerWindowPos",
          "Tag not supported in presets (tag ignored): FailSave",
          "Tag not supported in presets (tag ignored): CDDA",
          "Tag not supported in presets (tag ignored): NoVerWarn",
          "Tag not supported in presets (tag ignored): PlayerWindowState",
          "Tag not supported in presets (tag ignored): CDDAJitterCorrection"}},
        {"unknown and session names are logged",
         {"AutoPauseOnUserSwitch=0", "", "Bogus=1"},
         [](Settings&) {},
         {"Unknown tag: ;AutoPauseOnUserSwitch; (tag ignored)", "Unknown tag: ;; (tag ignored)",
          "Unknown tag: ;Bogus; (tag ignored)"}},
        {"a key line binds and takes the key from its old action",
         {"KeyPlayStop=Ctrl+Shift+X"},
         [](Settings& s) { SetBinding(s.Keys, ActionSlotByName(QStringLiteral("PLAYSTOP")), 0x358); }},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        // Every case reads from a fresh Before(), so no case sees another's changes.
        const PresetReading r = Read(Before(), c.lines, c.secure, &log);
        Settings expected = Before();
        // The expected result is built the same way: first the reset that every preset without
        // title lines causes, then the case's own change.
        NoTitleLines(expected);
        c.expect(expected);
        EXPECT_TRUE(r.settings == expected);
        EXPECT_EQ(log, c.log);
    }
}

TEST(PresetReading, FollowUpsAreReported) {
    QStringList log;
    Settings before = Before();
    // Spectrum starts at 0 so that the value read below can only come from the preset line.
    before.Spectrum = 0;
    PresetReading r = Read(before, {"Spectrum=3"}, false, &log);
    EXPECT_TRUE(r.spectrumWanted);
    EXPECT_EQ(r.settings.Spectrum, 2); // the alternate analyzer; bit 0 stays the start-up state
    EXPECT_FALSE(r.bindingsChanged);
    EXPECT_FALSE(r.trayDiffers);

    // The tray lines are not applied, yet trayDiffers reports them; the empty key value clears the
    // binding and sets bindingsChanged.
    r = Read(before, {"KeyPlayStop=", "TrayIcon=1", "MinimizeToTray=1"}, false, &log);
    EXPECT_FALSE(r.spectrumWanted); // no Spectrum line: the analyzer goes off
    EXPECT_TRUE(r.bindingsChanged);
    EXPECT_TRUE(r.trayDiffers);
    EXPECT_EQ(r.settings.Keys[ActionSlotByName(QStringLiteral("PLAYSTOP"))], 0);
}

TEST(PresetWriting, KeysComeInPresetOrderWithoutTheMachineLines) {
    Settings s = DefaultSettings(EngineSettingsFacts());
    s.Spectrum = 2;
    // With s.Spectrum at 2 and true as the second argument, the file gets Spectrum=3, which is
    // checked at the end.
    const std::vector<QString> lines = PresetFileLines(s, true);
    QStringList names;
    // Key lines are left out here and checked by position below, so the list holds only the named
    // settings in their written order.
    for (const QString& line : lines)
        if (!line.startsWith(QLatin1String("Key")))
            names.append(line.section(u'=', 0, 0));
    EXPECT_EQ(names.join(u','),
              "AllowFileDeleting,AutoPlay,AutoSwitchIRadioView,BlockIDEWhileLoading,CheckAccurateStreams,"
              "CheckSongsOnPlaylistLoad,CrossfadeTime,DirectoryListLeftWidth,DirectoryListAlignment,"
              "DirectoryListTopHeight,DisableWindowsSounds,ElapsedTime,EndSongMode,EndStreams,EndTrackers,"
              "EndCDAudio,Fading,FollowSong,GetFileInfos,GetFileFormat,GlobalPlayKeys,IgnoreUnderscored,"
              "IntroMode,PlaylistDoubleClick,PlaylistUpdateInterval,Priority,RadioAutoClose,RandomSeek,"
              "RemoveMissingSongs,RemovePlayedSongs,RemoveSkippedSongs,RepeatMode,SearchAutoClose,"
              "SearchAutoPlay,ShowFullPath,ShowFullTitle,Sorting,SoundFont,Spectrum,RegisterFolders,"
              "TitlesPosition,TitlesWhenMinimized,TrackerPanSeperation,TrayIcon,TrayLeftClick,TrayMinimize,"
              "TrayRightClick,UsedFileTypes,UsePlaylistSettings,Volume");
    // The Key lines sit between IntroMode and PlaylistDoubleClick.
    const auto intro = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QLatin1String("IntroMode="));
    });
    ASSERT_NE(intro, lines.end());
    // The first Key line follows IntroMode directly.
    EXPECT_TRUE((intro + 1)->startsWith(QLatin1String("Key")));
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("Spectrum=3")), lines.end());
}

} // namespace
} // namespace tarnel
