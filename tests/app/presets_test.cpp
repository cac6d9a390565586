/*
 * Tests saving and loading presets: SavePreset writes the current settings to a file and
 * LoadPreset reads one back into app.settings, then refreshes menus, key bindings and global keys.
 * PartySettings supplies settings far from the defaults so a round trip shows every key. The
 * fixture starts from defaults with UsedFileTypes normalised and the documents folder set to the
 * temporary folder, where the dialogs open. Later tests reach the same load and save through the
 * dialogs, the quick menu, dropped files, a hand-over and timer events, and check the switches
 * that refuse them.
 */
#include "actions/global_key_registration.h"
#include "actions/local_key_input.h"
#include "app/application.h"
#include "app/dropped_files.h"
#include "app/presets.h"
#include "app/remote/remote_requests.h"
#include "base/text_file.h"
#include "config/layer_settings.h"
#include "config/settings_file.h"
#include "support/fakes.h"
#include "support/file_size_limit.h"
#include "timers/timer_scheduler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

class RecordingRegistration final : public GlobalKeyRegistration {
public:
    // Records every on or off request, in order, so a test can see the global keys released and
    // taken again.
    void registerGlobalKeys(bool on) override { calls.push_back(on); }
    std::vector<bool> calls;
};

int SlotOf(const char* name) {
    // Action slots are looked up by upper-case name, so the mixed-case names in the tests are
    // converted first.
    return ActionSlotByName(QString::fromLatin1(name).toUpper());
}

// Every preset key away from its default, and some bindings moved.
Settings PartySettings() {
    Settings s = DefaultSettings(EngineSettingsFacts());
    s.AllowFileDeleting = true;
    s.AutoPlay = false;
    s.AutoSwitchIRadioView = false;
    s.BlockIDEWhileLoading = true;
    s.CheckAccurateStreams = false;
    s.CheckSongsOnPlaylistLoad = true;
    s.CrossfadeTime = 4;
    s.DirectoryListAlignment = 1;
    s.DirectoryListLeftWidth = 60;
    s.DirectoryListTopHeight = 7;
    s.DisableWindowsSounds = 2;
    s.ElapsedTime = true;
    s.EndSongMode = 3;
    s.EndStreams = 45;
    s.EndTrackers = -60;
    s.EndCDAudio = 9;
    s.Fading = false;
    s.FollowSong = false;
    s.GetFileInfos = false;
    s.GetFileFormat = false;
    s.GlobalPlayKeys = true;
    s.IgnoreUnderscored = true;
    s.IntroMode = 45;
    s.PlaylistDoubleClick = 2;
    s.PlaylistUpdateInterval = 2;
    s.Priority = -2;
    s.RadioAutoClose = false;
    s.RandomSeek = false;
    s.RemoveMissingSongs = false;
    s.RemovePlayedSongs = true;
    s.RemoveSkippedSongs = true;
    s.RepeatMode = 0;
    s.SearchAutoClose = false;
    s.SearchAutoPlay = false;
    s.ShowFullPath = true;
    s.ShowFullTitle = true;
    s.Sorting = false;
    // A non-ASCII character in the path, which the file's encoding must carry through a save and
    // load.
    s.SoundFont = QString::fromUtf16(u"/usr/share/sounds/sf2/Kl\u00e4nge.sf2");
    s.Spectrum = 2;
    s.RegisterFolders = 5;
    s.TitlesPosition = 12;
    s.TitlesWhenMinimized = 2;
    s.TrackerPanSeperation = 30;
    s.TrayLeftClick = 5;
    s.TrayRightClick = 2;
    s.UsedFileTypes = "|mp3|flac|";
    s.UsePlaylistSettings = false;
    s.Volume = 90;
    // The bindings move away from their defaults, one of them cleared to 0, so the round trip
    // covers key bindings too.
    SetBinding(s.Keys, SlotOf("PlayPlay"), 0x358);
    SetBinding(s.Keys, SlotOf("GlobShowMenuVol"), 0xAF);
    SetBinding(s.Keys, SlotOf("PlayPause"), 0);
    return s;
}

class PresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        app.strings.load(Language::English);
        app.sound.facts = EngineSettingsFacts();
        app.settings = DefaultSettings(app.sound.facts);
        // As the start-up leaves them.
        app.settings.UsedFileTypes = NormaliseUsedFileTypes(app.settings.UsedFileTypes, app.sound.facts);
        app.locations.documentsFolder = tmp.path();
    }
    QString path(const char* name) const { return tmp.filePath(QString::fromLatin1(name)); }
    QStringList logged() const {
        QStringList texts;
        for (const QString& l : fake.debugLines)
            texts.append(l.section(u' ', 2));
        return texts;
    }
    void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir tmp;
    test::FakeShell fake;
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
};

TEST_F(PresetTest, SavedPresetLoadsBackEveryKeyAndBinding) {
    app.settings = PartySettings();
    ASSERT_TRUE(SavePreset(app, path("party.tps")));
    const QByteArray bytes = [&] {
        QFile f(path("party.tps"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The saved file begins with the UTF-16 little-endian byte order mark followed by the
    // character A, and its lines end in CR LF stored as two-byte units.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE"
                                            "A\0",
                                            4)));
    EXPECT_TRUE(bytes.contains(QByteArray("\r\0\n\0", 4)));

    app.settings = DefaultSettings(app.sound.facts);
    LoadPreset(app, path("party.tps"));
    Settings expected = PartySettings();
    // The expectation is normalised the same way the load treats UsedFileTypes; without it the
    // comparison would fail on that key alone.
    expected.UsedFileTypes = NormaliseUsedFileTypes(expected.UsedFileTypes, app.sound.facts);
    EXPECT_TRUE(app.settings == expected) << logged().join('\n').toStdString();
    EXPECT_TRUE(logged().contains("Loading & performing preset (" + path("party.tps") + ")"));
    // The menus follow at once.
    EXPECT_FALSE(app.commands.isChecked(301));
    EXPECT_TRUE(app.commands.isChecked(333));
    EXPECT_TRUE(app.commands.entry(133).enabled);
}

TEST_F(PresetTest, SettingsFileAsPresetLeavesTheMachineKeysAlone) {
    app.locations.basePath = tmp.path() + "/tarnel";
    app.shell.settingsSaving = true;
    Settings onDisk = PartySettings();
    onDisk.OutputDevice = "PulseAudio - Kitchen";
    onDisk.PlayerWindowPos = QRect(5, 6, 700, 500);
    onDisk.AutoPauseOnUserSwitch = false;
    app.settings = onDisk;
    // The settings file is written with settingsSaving on, then loaded as a preset over settings
    // that differ in the keys tied to this machine.
    ASSERT_TRUE(WriteSettingsFile(app, true, false));

    Settings machine = DefaultSettings(app.sound.facts);
    machine.OutputDevice = "ALSA - Living room";
    machine.PlayerWindowPos = QRect(1, 2, 300, 200);
    machine.FailSave = false;
    app.settings = machine;
    // OutputDevice, PlayerWindowPos and FailSave keep the machine's values; AutoPauseOnUserSwitch
    // keeps its default because the preset reader treats it as an unknown tag, as the log shows.
    LoadPreset(app, app.locations.settingsFile());
    EXPECT_EQ(app.settings.OutputDevice, "ALSA - Living room");
    EXPECT_EQ(app.settings.PlayerWindowPos, QRect(1, 2, 300, 200));
    EXPECT_FALSE(app.settings.FailSave);
    EXPECT_TRUE(app.settings.AutoPauseOnUserSwitch);
    EXPECT_EQ(app.settings.CrossfadeTime, 4); // the rest is taken
    const QStringList log = logged();
    EXPECT_TRUE(log.contains("Tag not supported in presets (tag ignored): OutputDevice"));
    EXPECT_TRUE(log.contains("Tag not supported in presets (tag ignored): FailSave"));
    EXPECT_TRUE(log.contains("Unknown tag: ;AutoPauseOnUserSwitch; (tag ignored)"));
}

// A preset loaded in the running program: the crossfade of the next song start and the keys change at once,
// the menus show the new key and the global keys are taken again.
TEST_F(PresetTest, CrossfadeAndKeyBindingTakeEffectAtOnce) {
    RecordingRegistration global;
    app.globalKeys = &global;
    app.settings.GlobalPlayKeys = true;
    {
        // The writer is scoped so the file is committed and closed before LoadPreset opens it.
        TextFileWriter w(path("quiet.tps"), TextEncoding::Ansi, false);
        w.writeLine(u"CrossfadeTime=3");
        w.writeLine(u"KeyOptnFading=Ctrl+F");
        ASSERT_TRUE(w.commit());
    }
    ASSERT_TRUE(app.settings.Fading);
    LoadPreset(app, path("quiet.tps"));
    EXPECT_EQ(app.settings.CrossfadeTime, 3);
    // Global keys are released and registered again because GlobalPlayKeys is on.
    EXPECT_EQ(global.calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(app.commands.entry(301).localKey, "Ctrl+F");

    // The key press for the newly bound Ctrl+F now reaches the fading switch and turns it off.
    EXPECT_EQ(HandleLocalKey(app, 'F', false, true, false), LocalKeyResult::Action);
    EXPECT_FALSE(app.settings.Fading);
}

TEST_F(PresetTest, UnreadableFileStillRunsTheFinalRefreshes) {
    app.settings.TitlesPosition = 5;
    app.settings.ShowFullTitle = true;
    app.shell.spectrumAtStart = true;
    // A missing file logs an error, yet the refreshes after loading still run: the titles position
    // becomes 0 and both title and spectrum flags clear, while every other setting stays as
    // before.
    const Settings before = app.settings;
    LoadPreset(app, path("missing.tps"));
    EXPECT_TRUE(logged().contains("Error loading configuration / preset (" + path("missing.tps") + ")"));
    EXPECT_EQ(app.settings.TitlesPosition, 0);
    EXPECT_FALSE(app.settings.ShowFullTitle);
    EXPECT_FALSE(app.shell.spectrumAtStart);
    Settings rest = app.settings;
    rest.TitlesPosition = before.TitlesPosition;
    rest.ShowFullTitle = before.ShowFullTitle;
    EXPECT_TRUE(rest == before);
}

TEST_F(PresetTest, FailedSaveKeepsThePreviousFileAndTheFolder) {
    app.settings.Volume = 17;
    ASSERT_TRUE(SavePreset(app, path("keep.tps")));
    app.settings.Volume = 200;
    {
        // The size limit makes the second save fail while it is in scope; the earlier file with
        // volume 17 must survive intact.
        test::FileSizeLimit limit(64);
        EXPECT_FALSE(SavePreset(app, path("keep.tps")));
    }
    EXPECT_TRUE(logged().contains("Error saving preset"));
    LoadPreset(app, path("keep.tps"));
    EXPECT_EQ(app.settings.Volume, 17);

    // The requester remembers the folder only after a successful save.
    fake.dialogs.saveAnswers.push_back({tmp.filePath("sub/none/x.tps")});
    // The answer points into folders that do not exist, so nothing is saved there.
    SavePresetDialog(app);
    EXPECT_TRUE(app.shell.presetFolder.isEmpty());
}

TEST_F(PresetTest, RequestersOfferPresetsAndIniFilesAndAddTheExtension) {
    // The answer has no extension; the dialog adds .tps, offers the documents folder and then
    // remembers it as presetFolder.
    fake.dialogs.saveAnswers.push_back({path("evening")});
    SavePresetDialog(app);
    ASSERT_EQ(fake.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(fake.dialogs.saveRequests[0].title, "Save preset");
    EXPECT_EQ(fake.dialogs.saveRequests[0].folder, tmp.path());
    EXPECT_TRUE(QFile::exists(path("evening.tps")));
    EXPECT_EQ(app.shell.presetFolder, tmp.path());

    // An ini file is accepted through the load dialog, which offers the preset filter first and
    // the ini filter second.
    writeBytes(path("other.ini"), "Volume=33\r\n");
    fake.dialogs.openAnswers.push_back(path("other.ini"));
    LoadPresetDialog(app);
    ASSERT_EQ(fake.dialogs.openFilters.size(), 2u);
    EXPECT_EQ(fake.dialogs.openFilters[0].text, "Tarnel preset files (*.tps)");
    EXPECT_EQ(fake.dialogs.openFilters[1].text, "Ini files (*.ini)");
    EXPECT_EQ(app.settings.Volume, 33);

    // Refused where presets are off.
    app.shell.switches.noPresets = true;
    SavePresetDialog(app);
    LoadPresetDialog(app);
    // With noPresets on, neither dialog is shown, so the request counts stay at one each.
    EXPECT_EQ(fake.dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(fake.dialogs.openRequests.size(), 1);
}

// The quick menu, a drop, a hand-over and a timer event reach the same operation; --nopresets and secure
// mode stop them.
TEST_F(PresetTest, QuickMenuDropHandOverAndTimerEventLoadThePreset) {
    // a.tps and b.tps differ only in volume, so each load can be told apart; index 1 picks b.tps
    // in this folder.
    writeBytes(path("a.tps"), "Volume=11\r\n");
    writeBytes(path("b.tps"), "Volume=22\r\n");
    LoadListedPreset(app, 1);
    EXPECT_EQ(app.settings.Volume, 22);

    DroppedFiles drop;
    drop.names = {path("a.tps")};
    ProcessDroppedFiles(app, drop);
    EXPECT_EQ(app.settings.Volume, 11);

    // A preset opened with the running player (the file manager's "Open with").
    EXPECT_EQ(ReceiveHandOver(app, 1, path("b.tps")), 1u);
    fake.pump.runAll();
    EXPECT_EQ(app.settings.Volume, 22);

    // Timer event 79 saves a preset to the given file and event 80 loads one.
    PerformTimerEvent(app, 79, path("saved.tps"));
    EXPECT_TRUE(QFile::exists(path("saved.tps")));
    PerformTimerEvent(app, 80, path("a.tps"));
    EXPECT_EQ(app.settings.Volume, 11);

    // Secure mode refuses the drop, and noPresets refuses both the quick menu and the timer load,
    // so the volume stays 11 throughout.
    app.shell.secure = true;
    drop.names = {path("b.tps")};
    ProcessDroppedFiles(app, drop);
    EXPECT_EQ(app.settings.Volume, 11);
    app.shell.secure = false;
    app.shell.switches.noPresets = true;
    LoadListedPreset(app, 1);
    PerformTimerEvent(app, 80, path("b.tps"));
    EXPECT_EQ(app.settings.Volume, 11);
}

} // namespace
} // namespace tarnel
