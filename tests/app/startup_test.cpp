/*
 * Tests the program's start-up sequence and its shut-down against fake platform ports. The program
 * path and config home point into a temporary folder, so the debug log tarnel.dbg, the command
 * file, tarnel.ini and tarnel.m3u8 all land there and can be read back. Each test sets the
 * arguments and runs RunStartup. It then checks the result code, the logged steps, the window and
 * caption calls recorded by FakeShell, which commands are enabled, and the settings. Several tests
 * then call ShutDown or PlainQuit on the same Application to check what the end of a run writes,
 * logs and asks.
 */
#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "base/text_file.h"
#include "support/fake_layer.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Runs the start-up against fake ports, with the program placed in a temporary folder.
class StartupTest : public ::testing::Test {
protected:
    // Physical memory is fixed at 1 GiB so the playlist capacity derived from it is predictable.
    // The sound loader and dialogs come from the fake layer and scripted dialogs.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        env.locations.programPath = tmp.path() + "/tarnel";
        env.locations.configHome = tmp.path() + "/config";
        env.physicalMemory = 1ull << 30;
        env.uiLanguages = {"en-US"};
        app.sound.loader = layer.loader();
        app.sound.dialogs = &soundDialogs;
    }
    // Arguments are set just before RunStartup, so each test chooses its own command line.
    StartupResult start(QStringList args) {
        env.arguments = std::move(args);
        return RunStartup(app, env);
    }
    // Each line is cut at the first space found two or more characters after the first comma. Only
    // the text after that space is kept, so lines compare without their time stamps.
    QStringList logFile() {
        const auto c = ReadTextFile(tmp.path() + "/tarnel.dbg");
        QStringList lines;
        for (const QString& l : c.lines)
            lines.append(l.mid(l.indexOf(' ', l.indexOf(',') + 2) + 1)); // text after the time stamp
        return lines;
    }

    QTemporaryDir tmp;
    test::FakeShell fake;
    test::FakeLayer layer;
    test::ScriptedSoundDialogs soundDialogs;
    // Declared after the fakes it borrows its clock, pump, ports and sink from, so they are built
    // first and destroyed last.
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
    StartupEnvironment env;
};

TEST_F(StartupTest, NormalStartLogsTheStepsInOrderAndShowsTheWindow) {
    ASSERT_EQ(start({}), StartupResult::RunMessageLoop);
    // 1 GiB of memory: 2^30 / 256 / 14 rows.
    EXPECT_EQ(app.shell.playlistCapacity, 299593);
    const QStringList lines = logFile();
    const QStringList expected = {
        "Tarnel music player",
        "  total physical memory: 1024 MiB",
        "  real array size: 299593",
        "  base0: " + tmp.path() + "/tarnel.* (lng/icl/thm...)",
        "Sending m3u command to previous instance",
        "  no previous instance found",
        "Loading & initializing layer",
        "Loading player form",
        "Performing settings",
        "Starting timers / spectrum",
        "Performing misc options",
    };
    // Each expected line must appear after the previous match, and other lines may come between. A
    // missing line leaves the position unchanged, so the lines after it are still checked.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const auto found = lines.indexOf(line, at);
        EXPECT_GE(found, at) << "missing or out of order: " << line.toStdString();
        if (found >= 0)
            at = found + 1;
    }
    // Before the file existed, the command file and base-path lines went to the debug output only.
    EXPECT_TRUE(
        fake.debugLines.first().endsWith("Error reading command file (" + tmp.path() + "/tarnel.cmd)"));
    // The base-path check reaches the debug output but not the log file.
    EXPECT_FALSE(lines.contains("AppBase: Is anywhere"));
    EXPECT_TRUE(fake.debugLines.join('\n').contains("AppBase: Is anywhere"));

    // Minimised at first (the default window state), restored because nothing plays.
    ASSERT_EQ(fake.window.shows.size(), 2u);
    EXPECT_EQ(fake.window.shows[0], ShowState::MinimisedNoActivate);
    EXPECT_EQ(fake.window.shows[1], ShowState::Normal);
    EXPECT_EQ(fake.display.captions.last(), "Tarnel (Stopped)");
    EXPECT_TRUE(fake.display.captions.contains("Tarnel (Starting)"));
    // Busy is cleared once start-up has finished, and settings saving stays on by default.
    EXPECT_FALSE(app.shell.busy);
    EXPECT_TRUE(app.shell.settingsSaving);
}

// With no arguments given, the command file's CRLF lines become the arguments. The playlist path
// keeps its space as one argument. The test expects --set:sng,vol50 to give repeat mode 0 and
// volume 128.
TEST_F(StartupTest, CommandFileSuppliesTheArguments) {
    QFile cmd(tmp.path() + "/tarnel.cmd");
    ASSERT_TRUE(cmd.open(QIODevice::WriteOnly));
    cmd.write("--set:sng,vol50\r\n/music/Party List.m3u8\r\n");
    cmd.close();
    ASSERT_EQ(start({}), StartupResult::RunMessageLoop);
    EXPECT_EQ(app.shell.commandLine.firstArgument(), "/music/Party List.m3u8");
    EXPECT_EQ(app.settings.RepeatMode, 0);
    EXPECT_EQ(app.settings.Volume, 128);
    EXPECT_TRUE(fake.debugLines.first().endsWith("Reading command file (" + tmp.path() + "/tarnel.cmd)"));
}

TEST_F(StartupTest, KioskModeGreysAndOverrides) {
    // rnd, ap0 and stp are expected to give repeat mode 2, auto-play on and end-song mode 0. The
    // later --set:sng must not change them.
    ASSERT_EQ(start({"--kiosk:rnd,ap0,stp", "--set:sng"}), StartupResult::RunMessageLoop);
    // Kiosk mode is also expected to make the shell secure, stop settings saving and refuse drops.
    EXPECT_TRUE(app.shell.kiosk);
    EXPECT_TRUE(app.shell.secure);
    for (int code : {340, 347, 355, 104, 405, 406, 419, 450, 201, 10, 41, 501})
        EXPECT_FALSE(app.commands.isEnabled(code)) << code;
    EXPECT_TRUE(app.commands.isEnabled(202)); // double-click mode 1 greys only 201
    EXPECT_EQ(app.settings.RepeatMode, 2);    // --set is ignored in kiosk mode
    EXPECT_TRUE(app.settings.AutoPlay);
    EXPECT_EQ(app.settings.EndSongMode, 0); // stop after each song becomes continuous
    EXPECT_FALSE(app.shell.settingsSaving);
    EXPECT_FALSE(app.shell.acceptDrops);
    EXPECT_TRUE(logFile().contains("  Applying kiosk mode settings"));
}

TEST_F(StartupTest, KioskWithVolumeKeepsTheVolumeCommands) {
    // --volume keeps the volume commands 340 and 355, which kiosk mode otherwise greys.
    ASSERT_EQ(start({"--kiosk", "--volume"}), StartupResult::RunMessageLoop);
    EXPECT_TRUE(app.commands.isEnabled(340));
    EXPECT_TRUE(app.commands.isEnabled(355));
}

TEST_F(StartupTest, SwitchesGreyTheirCommands) {
    // The switches must grey their listed commands, leave the quit action plain and turn settings
    // saving off, while unrelated commands such as 10 stay enabled.
    ASSERT_EQ(start({"--nosavelistmenu", "--noquit", "--shutdown", "--nosavesettings", "--notimer"}),
              StartupResult::RunMessageLoop);
    for (int code : {40, 41, 60, 470, 440, 445})
        EXPECT_FALSE(app.commands.isEnabled(code)) << code;
    EXPECT_EQ(app.shell.switches.quitAction, QuitAction::Plain);
    EXPECT_FALSE(app.shell.settingsSaving);
    EXPECT_TRUE(app.commands.isEnabled(10));
}

TEST_F(StartupTest, WindowCreationFailureQuitsWithoutALoop) {
    // When the window can't be created, start-up returns Quit and sets the quit flag, so no
    // message loop is run.
    fake.window.createSucceeds = false;
    EXPECT_EQ(start({}), StartupResult::Quit);
    EXPECT_TRUE(app.shell.quit);
}

TEST_F(StartupTest, RegistryRunsNeverOpenAWindow) {
    // --restorereg only records the run mode and quits before any window is created.
    EXPECT_EQ(start({"--restorereg"}), StartupResult::Quit);
    EXPECT_EQ(app.shell.runMode, RunMode::RestoreRegistration);
    EXPECT_EQ(fake.window.created, 0);
}

// Returns the settings file's lines in the file's own order, for exact comparisons.
QStringList SettingsLines(const QString& path) {
    const auto c = ReadTextFile(path);
    return QStringList(c.lines.begin(), c.lines.end());
}

// Start-up reads the file and applies the command line on top: --set:rnd gives RepeatMode 2 over
// the file's 1. It then writes the file back with FailSave=1 while running, and ShutDown rewrites
// it with FailSave=0.
TEST_F(StartupTest, SettingsAreReadThenWrittenWithTheCrashMarkerAndClearedAtQuit) {
    const QString ini = tmp.path() + "/tarnel.ini";
    {
        TextFileWriter w(ini, TextEncoding::Utf16Le, true);
        w.writeLine(u"Volume=17");
        w.writeLine(u"RepeatMode=1");
        // The file must be fully written before start-up reads it.
        ASSERT_TRUE(w.commit());
    }
    ASSERT_EQ(start({"--set:rnd"}), StartupResult::RunMessageLoop);
    EXPECT_EQ(app.settings.Volume, 17);
    EXPECT_EQ(app.settings.RepeatMode, 2); // the command line overrides the file
    QStringList lines = SettingsLines(ini);
    EXPECT_TRUE(lines.contains("FailSave=1"));
    EXPECT_TRUE(lines.contains("Volume=17"));
    EXPECT_TRUE(logFile().contains("Reading setup file (" + ini + ")"));

    ShutDown(app);
    lines = SettingsLines(ini);
    EXPECT_TRUE(lines.contains("FailSave=0"));
    EXPECT_FALSE(lines.contains("FailSave=1"));
}

// --noloadsettings ignores the file's Volume=17. The default 200 is then written over it.
TEST_F(StartupTest, NoLoadSettingsKeepsDefaultsButStillWrites) {
    const QString ini = tmp.path() + "/tarnel.ini";
    {
        TextFileWriter w(ini, TextEncoding::Utf16Le, true);
        w.writeLine(u"Volume=17");
        ASSERT_TRUE(w.commit());
    }
    ASSERT_EQ(start({"--noloadsettings"}), StartupResult::RunMessageLoop);
    EXPECT_EQ(app.settings.Volume, 200);
    EXPECT_TRUE(SettingsLines(ini).contains("Volume=200"));
    EXPECT_FALSE(logFile().contains("Reading setup file (" + ini + ")"));
}

// FailSave=1 is what a run leaves when it never reached ShutDown. Start-up must ask for the
// fail-save dialog instead of overwriting the file.
TEST_F(StartupTest, CrashMarkerRequestsTheFailSaveDialogAndKeepsTheFile) {
    const QString ini = tmp.path() + "/tarnel.ini";
    {
        TextFileWriter w(ini, TextEncoding::Utf16Le, true);
        w.writeLine(u"FailSave=1");
        w.writeLine(u"Volume=17");
        ASSERT_TRUE(w.commit());
    }
    ASSERT_EQ(start({}), StartupResult::RunMessageLoop);
    EXPECT_TRUE(app.shell.failSaveRequested);
    EXPECT_EQ(SettingsLines(ini),
              QStringList({"FailSave=1", "Volume=17"})); // not rewritten before the dialog
}

TEST_F(StartupTest, NoSaveSettingsNeverWrites) {
    // Neither start-up nor ShutDown may create tarnel.ini.
    ASSERT_EQ(start({"--nosavesettings"}), StartupResult::RunMessageLoop);
    ShutDown(app);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/tarnel.ini"));
}

// A folder in place of each file makes both saves at the end fail, as a full disk would.
TEST_F(StartupTest, SavesThatFailAtTheEndAreShownOnceAndLeaveWhatWasThere) {
    ASSERT_EQ(start({}), StartupResult::RunMessageLoop);
    const QString ini = tmp.path() + "/tarnel.ini";
    const QString list = tmp.path() + "/tarnel.m3u8";
    QFile::remove(ini);
    QFile::remove(list);
    ASSERT_TRUE(QDir().mkpath(ini + "/kept"));
    ASSERT_TRUE(QDir().mkpath(list + "/kept"));
    // Questions from start-up are cleared, so only one message per failed save is compared.
    fake.dialogs.asked.clear();
    ShutDown(app);
    EXPECT_EQ(fake.dialogs.asked, QStringList({"Saving failed: The settings could not be saved to " + ini +
                                                   ".\nThe previous file was kept.",
                                               "Saving failed: The playlist could not be saved to " + list +
                                                   ".\nThe previous file was kept."}));
    // The folders survive, so a failed save leaves what was there.
    EXPECT_TRUE(QFileInfo::exists(ini + "/kept"));
    EXPECT_TRUE(QFileInfo::exists(list + "/kept"));
}

TEST_F(StartupTest, ShutDownRunsOnceAndEndsTheLoop) {
    // With --notaskmgr, shut-down logs its task-manager step. The flag marks the loop as running,
    // so ShutDown asks the pump to quit.
    ASSERT_EQ(start({"--notaskmgr"}), StartupResult::RunMessageLoop);
    app.shell.messageLoopRunning = true;
    ShutDown(app);
    ShutDown(app); // a second request only repeats the final tear-down
    const QStringList lines = logFile();
    // Timers and the player are torn down once. Only the task-manager step, the final log line and
    // the quit request repeat, making two of each.
    EXPECT_EQ(lines.count("Killing timers and virtual window"), 1);
    EXPECT_EQ(lines.count("Unloading player"), 1);
    EXPECT_EQ(lines.count("Activating task manager"), 2);
    EXPECT_EQ(lines.count("Unloading main form finished, should now terminate (Quitting finished)"), 2);
    EXPECT_EQ(fake.display.captions.last(), "Tarnel (Quitting)");
    EXPECT_FALSE(fake.window.exists);
    EXPECT_EQ(fake.pump.quitRequests, 2);
}

TEST_F(StartupTest, PlainQuitWaitsWhileBusyOrAQuestionIsOpen) {
    // PlainQuit sets the quit flag only when the shell is not busy and no modal question is open
    // (modalDepth 0).
    ASSERT_EQ(start({}), StartupResult::RunMessageLoop);
    app.shell.busy = true;
    PlainQuit(app);
    EXPECT_FALSE(app.shell.quit);
    app.shell.busy = false;
    app.shell.modalDepth = 1;
    PlainQuit(app);
    EXPECT_FALSE(app.shell.quit);
    app.shell.modalDepth = 0;
    PlainQuit(app);
    EXPECT_TRUE(app.shell.quit);
}

TEST_F(StartupTest, ARequestedComputerShutDownIsSentAfterThePlayerHasUnloaded) {
    ASSERT_EQ(start({}), StartupResult::RunMessageLoop);
    app.shell.computerShutDownRequested = true;
    qsizetype linesWhenSent = -1;
    // The hook counts the log lines present when it runs. That count must equal the line after
    // "Sending ShutDown signal", which itself must come after memory was freed.
    app.shell.shutDownComputer = [&] { linesWhenSent = logFile().size(); };
    ShutDown(app);
    const QStringList lines = logFile();
    EXPECT_TRUE(lines.contains("Unloading player, preparing to shut down"));
    // With a computer shut-down pending, the unload step logs its longer text instead of the plain
    // one.
    EXPECT_FALSE(lines.contains("Unloading player"));
    const qsizetype sent = lines.indexOf("Sending ShutDown signal");
    ASSERT_GE(sent, 0);
    EXPECT_GT(sent, lines.indexOf("Pre-Freeing memory..."));
    EXPECT_EQ(linesWhenSent, sent + 1) << "the request goes out right after its line";
}

} // namespace
} // namespace tarnel
