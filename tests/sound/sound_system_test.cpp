/*
 * Drives the sound-system operations against a scripted fake layer and scripted dialogs, then
 * checks three things: the debug lines logged, the dialogs shown with the answers given, and the
 * calls the layer recorded. Each test sets the layer's query and text slots, its device list or
 * its init results before calling `StartLayer`, `PrepareSoundSystem` or a later operation. The
 * test then reads back the log, `dialogs.shown` and `layer.calls`. Fixture state is fresh for each
 * test, but inside one test the layer's counters keep growing across cases unless a case clears
 * them.
 */
#include "app/application.h"
#include "base/text_file.h"
#include "config/settings_file.h"
#include "sound/sound_operations.h"
#include "support/fake_layer.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace tarnel {
namespace {

// The sound system on a scripted layer: what it logs, which dialogs it shows, what it asks of the layer.
class SoundSystemTest : public ::testing::Test {
protected:
    // The expected messages are English texts, so the strings load first. The loader and dialogs
    // must be wired in before any `StartLayer` or `LoadLayer` call reaches them.
    void SetUp() override {
        app.strings.load(Language::English);
        app.sound.loader = layer.loader();
        app.sound.dialogs = &dialogs;
        app.locations.programBase = "/opt/tarnel/tarnel";
    }
    // `logged` matches a whole line exactly, including its leading spaces, so "  Error: No
    // sounddevices" and "Error: No sounddevices" are different lines.
    QStringList log() const { return test::LogTexts(fake.debugLines); }
    bool logged(const QString& line) const { return log().contains(line); }

    test::FakeShell fake;
    test::FakeLayer layer;
    test::ScriptedSoundDialogs dialogs;
    // Declared after `fake`, so the shell's clock, pump, ports and sink already exist when `app`
    // is built; members are constructed in declaration order.
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
};

// The status placed in query slot 32 decides what evaluation logs and returns. `expected` lines
// must appear, and `absent` prefixes must not begin any line after the first two. `dialogText` is
// the restrictions text the dialog later shows.
TEST_F(SoundSystemTest, EvaluationLogsTheStatusLineOnlyForAStatus) {
    struct Case {
        int status;
        QStringList restrictions;
        QStringList expected;
        QStringList absent;
        QString dialogText; // control 2080
    };
    const std::vector<Case> cases = {
        {0,
         {},
         {"  layer: Fake layer 1.0", "  soundsystem: Fake sound system"},
         {"  Respond", "  Fake sound system"},
         "Fake sound system"},
        {0,
         {"no MIDI", "no CD audio"},
         {"  restrictions: no MIDI, no CD audio"},
         {},
         "Fake sound system\nRestrictions: no MIDI, no CD audio"},
        {13,
         {},
         {"  Respond (13);Fake layer 1.0 (build 7)", "  Fake sound system", "  restrictions: ???"},
         {},
         "Fake sound system\nRestrictions: ???"},
        {11,
         {},
         {"  Respond (11);Fake layer 1.0 (build 7)", "  Fake sound system%0AUntested version"},
         {},
         "Fake sound system\nUntested version"},
        {40, {}, {"  Error (40);Fake layer 1.0 (build 7)", "  Fake sound system"}, {}, "Fake sound system"},
    };
    // Each case clears the log and loads and unloads the layer itself, so no binding or log line
    // carries into the next case.
    for (const Case& c : cases) {
        fake.debugLines.clear();
        layer.queries[32] = c.status;
        layer.texts[48] = "(build 7)";
        // `value(i)` returns an empty string past the list's end, so all 16 slots are rewritten
        // and restrictions left from an earlier case are cleared.
        for (int i = 0; i < 16; ++i)
            layer.texts[80 + i] = c.restrictions.value(i);
        ASSERT_EQ(LoadLayer(app), LayerOutcome::Bound);
        EXPECT_EQ(EvaluateLayer(app), c.status);
        for (const QString& line : c.expected)
            EXPECT_TRUE(logged(line)) << c.status << ": " << line.toStdString() << "\n"
                                      << log().join('\n').toStdString();
        // `mid(2)` skips the first two log lines. For status 0 this checks that no later line
        // begins with "  Respond" or repeats the system name.
        for (const QString& start : c.absent)
            for (const QString& line : log().mid(2))
                EXPECT_FALSE(line.startsWith(start)) << c.status << ": " << line.toStdString();
        // Opens the dialog only to read the restrictions text it was given.
        ShowSoundSystemDialog(app, 2102, 0);
        EXPECT_EQ(dialogs.shown.back().restrictions, c.dialogText) << c.status;
        UnloadLayer(app);
    }
}

// Each status makes the start fail. The first answer retries and the second quits, so each case
// expects two loads and the same dialog twice.
TEST_F(SoundSystemTest, StatusDialogsReleaseTheLayerAndRetryLoadsItAgain) {
    struct Case {
        int status;
        int dialog;
        QString message;
    };
    const std::vector<Case> cases = {
        {20, 2120, ""},
        {31, 2130,
         "The current version of the sound system does not run properly with Tarnel. Please use another "
         "version."},
        {90, 2190, ""},
        {55, 2100, ""}, // a status without a text of its own keeps the dialog's own text
    };
    // A ';'-separated list of files. Only status 90 expects a missing-file list, and it holds just
    // the second entry, lowercased.
    layer.texts[49] = "libc.so.6;LIBTARNEL-NOT-INSTALLED.so.3";
    for (const Case& c : cases) {
        dialogs.shown.clear();
        layer.loads = 0;
        layer.queries[32] = c.status;
        bool boundWhileShown = true;
        // Records whether the layer is bound at the moment a dialog appears; the test expects it
        // to have been released already.
        dialogs.onShow = [&](const SoundDialogContent&) { boundWhileShown = app.sound.layer.bound(); };
        dialogs.answers = {{kSoundRetryOk}, {kSoundQuit}};
        EXPECT_FALSE(StartLayer(app));
        EXPECT_EQ(layer.loads, 2) << c.status;
        ASSERT_EQ(dialogs.dialogs(), std::vector<int>({c.dialog, c.dialog})) << c.status;
        EXPECT_EQ(dialogs.shown[0].message, c.message) << c.status;
        EXPECT_FALSE(boundWhileShown) << c.status;
        // `DllRelease` is never reset between cases, so the count is cumulative at two per case.
        // The third case (index 2) expects 2 × 3 = 6.
        EXPECT_EQ(layer.calls("DllRelease"), 2 * (&c - cases.data() + 1)) << c.status;
        if (c.status == 90) {
            EXPECT_EQ(dialogs.shown[0].missingFiles, QStringList({"libtarnel-not-installed.so.3"}));
        }
    }
}

// With query slot 7 at 0, the start ends after one load even though a retry answer is queued.
TEST_F(SoundSystemTest, NoOutputDeviceEndsTheStartWithoutRetry) {
    layer.queries[7] = 0;
    dialogs.answers = {{kSoundRetryOk}};
    EXPECT_FALSE(StartLayer(app));
    EXPECT_TRUE(logged("  Error: No sounddevices"));
    ASSERT_EQ(dialogs.dialogs(), std::vector<int>({2100}));
    EXPECT_EQ(dialogs.shown[0].message,
              "The sound system (Fake layer) cannot be used: no output device was found or "
              "the sound system reported an error.");
    EXPECT_FALSE(app.sound.layer.bound());
    EXPECT_EQ(layer.loads, 1);
}

// The configured device is not in the fake's list. Opening falls back to `Init(0)`, and the combo
// selects index 0.
TEST_F(SoundSystemTest, AVanishedOutputDeviceOpensDeviceZero) {
    ASSERT_TRUE(StartLayer(app));
    app.settings.OutputDevice = "pulse:unplugged";
    app.settings.CDDA = true;
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    // The end-song callback is the last call the layer sees while preparing.
    EXPECT_EQ(layer.callLog.back(), "SetEndCallback");
    EXPECT_EQ(layer.calls("Init(0)"), 1);
    const QStringList expected = {"Preparing sound system (ALSA - Built-in Audio)",
                                  "  device: ALSA - Built-in Audio", "    CDDA: on, JitterCorrection: Off",
                                  "  activating endsong callback support"};
    // Finding the first expected line and taking four from there checks that the lines are
    // consecutive and in this order, not just present.
    EXPECT_EQ(log().mid(log().indexOf(expected[0]), 4), expected);
    EXPECT_EQ(app.sound.tearEndDelayMs, 80);
    EXPECT_TRUE(app.sound.open);
    const DeviceChoice choice = FillDeviceCombo(app);
    EXPECT_EQ(choice.labels, QStringList({"ALSA - Built-in Audio", "PulseAudio - Desk speakers"}));
    EXPECT_EQ(choice.selected, 0);
    EXPECT_TRUE(choice.enabled);
}

// The labels come from the device kind flags, 0x0002 giving "ALSA" and 0x0200 "Silent output". An
// unnamed device gets "Device 3" here, not a number taken from its list position 0.
TEST_F(SoundSystemTest, DeviceLabelsNameTheKindAndNumberUnnamedDevices) {
    ASSERT_TRUE(StartLayer(app));
    layer.devices = {{"", 0x0002, "alsa:2"}, {"Null output", 0x0200, "silent"}};
    EXPECT_EQ(DeviceLabel(app, 0), "ALSA - Device 3");
    EXPECT_EQ(DeviceLabel(app, 1), "Silent output - Null output");
    FillDeviceCombo(app);
    // Returns true when the chosen device differs from the setting. Picking the same entry again
    // returns false.
    EXPECT_TRUE(TakeDeviceFromCombo(app, 1));
    EXPECT_EQ(app.settings.OutputDevice, "silent");
    EXPECT_FALSE(TakeDeviceFromCombo(app, 1));
}

// Settings saving is on with the base path in a temporary folder, so the device choice can be read
// back from the settings file at the end.
TEST_F(SoundSystemTest, AFailedOpeningOffersAnotherDeviceOrQuits) {
    QTemporaryDir tmp;
    app.locations.basePath = tmp.path() + "/tarnel";
    app.shell.settingsSaving = true;
    ASSERT_TRUE(StartLayer(app));
    // The first `Init` fails; then the dialog's device choice 1 ("pulse:desk") is taken and
    // `Init(1)` succeeds.
    layer.initResults = {false};
    dialogs.deviceChoice = 1;
    dialogs.answers = {{kSoundRetryOk}};
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    EXPECT_TRUE(logged("  Error starting system"));
    ASSERT_EQ(dialogs.dialogs(), std::vector<int>({2101}));
    EXPECT_TRUE(dialogs.shown[0].quitEnabled);
    EXPECT_EQ(dialogs.shown[0].message,
              "Error initialising soundsystem. You can now try another output device.");
    EXPECT_EQ(app.settings.OutputDevice, "pulse:desk");
    EXPECT_EQ(layer.calls("Init(1)"), 1);

    // A second failure answered with Quit: prepare returns false, the shell is marked to quit, the
    // layer is released, and the device chosen earlier is already saved.
    layer.initResults = {false};
    dialogs.answers = {{kSoundQuit}};
    EXPECT_FALSE(PrepareSoundSystem(app, true));
    EXPECT_TRUE(app.shell.quit);
    EXPECT_FALSE(app.sound.layer.bound());
    const auto ini = ReadTextFile(app.locations.settingsFile());
    EXPECT_NE(std::find(ini.lines.begin(), ini.lines.end(), "OutputDevice=pulse:desk"), ini.lines.end());
}

// During a reset the dialog offers no Quit, so the queued Quit does not end the program and the
// loop asks again.
TEST_F(SoundSystemTest, AResetThatCannotOpenKeepsAskingWithoutQuit) {
    ASSERT_TRUE(StartLayer(app));
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    layer.initResults = {false, false};
    dialogs.answers = {{kSoundQuit}, {kSoundRetryOk}};
    ResetSoundSystem(app);
    EXPECT_EQ(dialogs.dialogs(), std::vector<int>({2101, 2101}));
    EXPECT_FALSE(dialogs.shown[0].quitEnabled);
    EXPECT_FALSE(app.shell.quit);
    EXPECT_TRUE(app.sound.open);
    // `Init` count: one from the first prepare, then during the reset two failures and one
    // success, 1 + 3 = 4, with a single `Close`.
    EXPECT_EQ(layer.calls("Init"), 4);
    EXPECT_EQ(layer.calls("Close"), 1);
    EXPECT_FALSE(app.shell.busy);
    EXPECT_TRUE(fake.display.states.size() >= 2 &&
                fake.display.states.front() == PlayerState::RestartingSoundSystem);
}

// The sound font is matched without regard to case: "/sf/two.sf2" selects "/sf/Two.SF2", index 1.
TEST_F(SoundSystemTest, LiveChangesNeverCloseTheOutput) {
    ASSERT_TRUE(StartLayer(app));
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    layer.soundFonts = {"/sf/one.sf2", "/sf/Two.SF2"};
    layer.queries[26] = 2;
    app.settings.SoundFont = "/sf/two.sf2";
    ApplySoundSettings(app, true, true, false);
    EXPECT_EQ(layer.calls("Close"), 0);
    EXPECT_EQ(layer.calls("UpdateCDDA"), 1);
    EXPECT_EQ(layer.selectedSoundFont, 1);
}

// The watch records the restarting flag at suspend, at the wait for tears and at resume. {true,
// true, false} means the flag is set before the fade and cleared before the song resumes.
TEST_F(SoundSystemTest, ANewOutputDeviceCountsAsARestartFromTheFadeUntilTheOutputIsOpenAgain) {
    ASSERT_TRUE(StartLayer(app));
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    // What the keyboard lights see while the song fades and the output waits for the fade.
    class RestartWatch final : public SoundPlayerPort {
    public:
        explicit RestartWatch(const SoundSystem& s) : sound(s) {}
        bool exclusiveSongPlaying() const override { return false; }
        void suspendSong(int) override { seen.push_back(sound.restarting); }
        void resumeSong() override { seen.push_back(sound.restarting); }
        void waitForExclusiveFades() override {}
        void waitForAllTears() override { seen.push_back(sound.restarting); }
        void songEnded(std::int32_t) override {}
        const SoundSystem& sound;
        std::vector<bool> seen;
    } watch(app.sound);
    app.sound.player = &watch;
    ApplySoundSettings(app, false, true, false);
    EXPECT_EQ(watch.seen, std::vector<bool>({true, true, false})) << "suspend, wait, resume";
    EXPECT_FALSE(app.sound.restarting);
    EXPECT_TRUE(app.sound.open);
    EXPECT_EQ(layer.calls("Close"), 1);
    // `watch` is local to the test, so the player pointer is cleared before it goes out of scope.
    app.sound.player = nullptr;
}

// The second `ReopenAfterStandby` must do nothing, which is why each log line is counted exactly
// once.
TEST_F(SoundSystemTest, StandByClosesOnceAndReopens) {
    ASSERT_TRUE(StartLayer(app));
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    CloseForStandby(app);
    EXPECT_FALSE(app.sound.open);
    EXPECT_TRUE(app.shell.busy);
    ReopenAfterStandby(app);
    ReopenAfterStandby(app);
    EXPECT_TRUE(app.sound.open);
    EXPECT_FALSE(app.shell.busy);
    EXPECT_EQ(log().count("  Done: Standing by / Hybernate"), 1);
    EXPECT_EQ(log().count("  (Done: Standing by / Hybernate)"), 1);
}

// Posts made from another thread run only through the Qt event loop, so a `QCoreApplication` must
// exist. `argc` and `argv` outlive it because they are declared before it.
TEST_F(SoundSystemTest, LayerLinesAndEndOfSongPostsReachTheProgramsThread) {
    int argc = 1;
    char name[] = "test_sound";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv);
    ASSERT_TRUE(StartLayer(app));
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    layer.debugLine("mixer ready");
    // A line with a second argument of 1 continues the previous entry and is logged indented,
    // without the layer prefix.
    layer.debugLine("second half", 1);
    EXPECT_EQ(log().mid(log().indexOf("voSSLay: mixer ready"), 2),
              QStringList({"voSSLay: mixer ready", "  second half"}));

    class EndRecorder final : public SoundPlayerPort {
    public:
        bool exclusiveSongPlaying() const override { return false; }
        void suspendSong(int) override {}
        void resumeSong() override {}
        void waitForExclusiveFades() override {}
        void waitForAllTears() override {}
        void songEnded(std::int32_t handle) override { ended.push_back(handle); }
        std::vector<std::int32_t> ended;
    } recorder;
    std::vector<std::int32_t>& ended = recorder.ended;
    app.sound.player = &recorder;
    const voSSLayerHost* host = layer.endHost;
    ASSERT_NE(host, nullptr);
    std::thread engine([host] {
        host->post(host->context, kLayerEndMessage, kLayerEndParam, 42);
        // Same message but a different parameter, so it must not count as an end of song; only
        // handle 42 is expected.
        host->post(host->context, kLayerEndMessage, 7, 43); // not the end message
    });
    engine.join();
    EXPECT_TRUE(ended.empty()); // only on the program's thread, from its loop
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, std::vector<std::int32_t>({42}));
    EXPECT_EQ(log().count("Callback event occurred (pointer: 42)"), 1);

    // While the shell is busy, a posted song end is dropped: after the loop runs, `ended` still
    // holds one handle.
    app.shell.busy = true;
    host->post(host->context, kLayerEndMessage, kLayerEndParam, 44);
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.size(), 1u);
    // Unloads the layer before `qt` is destroyed at the end of the scope.
    UnloadLayer(app);
}

TEST_F(SoundSystemTest, FileTypesComeFromTheLayersLists) {
    // The lists are lowercased, split on ';' or ',' and wrapped in '|'. `playable` is the sorted
    // union of both inputs plus "cda" when the last argument is true.
    const FileTypeLists lists = BuildFileTypeLists("ogg;MP3, wav", "mod,xm", "mid;xm", true);
    EXPECT_EQ(lists.streams, "|ogg|mp3|wav|");
    EXPECT_EQ(lists.exclusiveTrackers, "|mid|xm|");
    EXPECT_EQ(lists.playable, "|cda|mid|mod|mp3|ogg|wav|xm|");

    ASSERT_TRUE(StartLayer(app));
    layer.queries[0] = 0;
    layer.queries[18] = 1;
    const LayerSettingsFacts facts = ReadLayerFacts(app);
    EXPECT_EQ(facts.defaultFileTypes, "mp3,ogg");
    // A used-file-type list keeps only the types the layer facts allow: "WAV" becomes "wav" and
    // "flac" is dropped.
    EXPECT_EQ(NormaliseUsedFileTypes("WAV,flac", facts), "|wav|");
    app.settings.CDDA = true;
    app.settings.BlockIDEWhileLoading = true;
    layer.queries[17] = 0;
    // Query slot 17 at 0 makes the capability check turn off CDDA and block-while-loading, and
    // disable command 405.
    ApplyLayerCapabilities(app);
    EXPECT_FALSE(app.settings.CDDA);
    EXPECT_FALSE(app.settings.BlockIDEWhileLoading);
    EXPECT_FALSE(app.commands.isEnabled(405)); // no internet radio
}

TEST_F(SoundSystemTest, FailsaveDialogOffersTheDevicesAndTheLowPerformanceSetUp) {
    ASSERT_TRUE(StartLayer(app));
    app.settings.PlaylistUpdateInterval = 0;
    app.settings.Spectrum = 3;
    dialogs.deviceChoice = 1;
    // The third field is set here. The test then expects accurate-stream checking off, spectrum
    // lowered from 3 to 1, a zero playlist interval raised to 1, and, on the next prepare,
    // priority 2 reset to 0.
    SoundDialogResult lowPerformance{kSoundRetryOk, false, true};
    dialogs.answers = {lowPerformance};
    EXPECT_TRUE(OfferFailSave(app, false));
    ASSERT_EQ(dialogs.dialogs(), std::vector<int>({2070}));
    EXPECT_TRUE(dialogs.shown[0].countdown);
    // "$" is the countdown text's placeholder as the dialog receives it.
    EXPECT_EQ(dialogs.shown[0].countdownText, "$ sec. remaining");
    EXPECT_EQ(app.settings.OutputDevice, "pulse:desk");
    EXPECT_FALSE(app.settings.CheckAccurateStreams);
    EXPECT_EQ(app.settings.Spectrum, 1);
    EXPECT_EQ(app.settings.PlaylistUpdateInterval, 1);
    app.settings.Priority = 2;
    ASSERT_TRUE(PrepareSoundSystem(app, true));
    EXPECT_EQ(app.settings.Priority, 0);

    dialogs.answers = {{kSoundQuit}};
    // Called with true, the dialog has no countdown and offers to ignore instead; Quit makes it
    // return false.
    EXPECT_FALSE(OfferFailSave(app, true));
    EXPECT_FALSE(dialogs.shown.back().countdown);
    EXPECT_EQ(dialogs.shown.back().message,
              "You can now change your output settings, or ignore to continue without changes.");

    // One device and no spectrum: nothing to choose, no dialog.
    layer.queries[7] = 1;
    // The shown count stays at 2, so no third dialog was opened.
    EXPECT_TRUE(OfferFailSave(app, false));
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

// Status 12 is a warning. Answering with the second field true stores the layer version in
// `NoVerWarn`, and the next call for that version shows nothing.
TEST_F(SoundSystemTest, AWarningStatusAsksOncePerVersion) {
    layer.queries[32] = 12;
    ASSERT_TRUE(StartLayer(app));
    app.shell.settingsSaving = true;
    dialogs.answers = {{kSoundRetryOk, true, false}};
    ShowVersionWarning(app);
    ASSERT_EQ(dialogs.dialogs(), std::vector<int>({2102}));
    EXPECT_TRUE(dialogs.shown[0].dontShowEnabled);
    EXPECT_EQ(dialogs.shown[0].restrictions, "Fake sound system\nNew / untested version");
    EXPECT_EQ(app.settings.NoVerWarn, "1.0-fake");
    ShowVersionWarning(app);
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

} // namespace
} // namespace tarnel
