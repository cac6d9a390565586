/*
 * These tests cover command-line reading. An argument starting with "--" is a switch, matched
 * case-insensitively by substring, and a bare "--" ends the switches. Switch values after "=" are
 * cut from the upper-cased switch line, and the typed line is kept whole. ReadLaunchSwitches
 * derives the quit action, the kiosk and lock modes and the implied flags from a CommandLine.
 * ApplyOptionCodes applies comma-separated codes to Settings, skipping unknown, empty or
 * out-of-range codes.
 */
#include "app/command_line.h"
#include "app/launch_switches.h"
#include "app/option_codes.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

struct SwitchCase {
    QStringList args;
    // The name is matched without regard to case.
    const char* sw; // switch to test, without "--"
    bool present;
    const char* first; // expected first argument
};

// Substring matching means "--nosavelistmenu" has NOSAVELIST and "--play--kiosk" has KIOSK. Paths
// and the values after "=" are not searched. After a bare "--", later arguments are plain
// arguments. A lone "-" is an argument but does not end the switches.
TEST(CommandLine, SwitchesAreFoundBySubstringOnlyInSwitchArguments) {
    const SwitchCase cases[] = {
        {{"--play"}, "PLAY", true, ""},
        {{"--PLAY"}, "play", true, ""},
        {{"--nosavelistmenu"}, "NOSAVELIST", true, ""},
        {{"--notaskmgr!"}, "NOTASKMGR", true, ""},
        {{"--play--kiosk"}, "KIOSK", true, ""},
        {{"/home/u/PLAY/a.m3u"}, "PLAY", false, "/home/u/PLAY/a.m3u"},
        {{"/media/cdrom", "--multiinst"}, "CD", false, "/media/cdrom"},
        {{"--base=/x/--play/y.ini"}, "PLAY", false, ""},
        {{"--loadtimer=/t/--kiosk.tpt"}, "KIOSK", false, ""},
        {{"--", "--play"}, "PLAY", false, "--play"},
        {{"--set:rnd,vol50"}, "SET", true, ""},
        {{"-", "--play", "x.m3u"}, "PLAY", true, "-"},
        {{"--", "--"}, "PLAY", false, "--"},
        {{"--play", "My Music/a b.m3u", "second.m3u"}, "PLAY", true, "My Music/a b.m3u"},
    };
    for (const auto& c : cases) {
        const CommandLine cl(c.args);
        EXPECT_EQ(cl.hasSwitch(QString::fromLatin1(c.sw)), c.present) << c.args.join(' ').toStdString();
        EXPECT_EQ(cl.firstArgument(), QString::fromLatin1(c.first)) << c.args.join(' ').toStdString();
    }
}

// Upper-casing the switch line and cutting the "=" value keeps "--Play" inside the base path from
// counting as a switch. The ":" value of --set stays in the line, and optionCodes returns it
// lower-cased.
TEST(CommandLine, SwitchLineCutsPathValuesAndKeepsTypedLine) {
    const CommandLine cl({"--Base=/tmp/My --Play/x.ini", "--set:RND,Vol50", "song.mp3"});
    EXPECT_EQ(cl.switchLine(), "--BASE= --SET:RND,VOL50");
    EXPECT_EQ(cl.typed(), "--Base=/tmp/My --Play/x.ini --set:RND,Vol50 song.mp3");
    EXPECT_EQ(cl.switchValue(u"BASE="), "/tmp/My --Play/x.ini");
    EXPECT_EQ(cl.optionCodes(u"SET"), "rnd,vol50");
    EXPECT_TRUE(cl.switchValue(u"LOADTIMER=").isNull());
}

// Lines from a command file are trimmed, and empty ones are dropped, which gives 3 arguments from
// 4 lines. A single-dash "/PLAY" is a path, and spaces inside a path are kept.
TEST(CommandLine, CommandFileLinesAreOneArgumentEach) {
    CommandLine cl;
    cl.appendCommandFileLines({"  --play  ", "", "/music/My List.m3u8", "/PLAY"});
    EXPECT_TRUE(cl.hasSwitch(u"PLAY"));
    EXPECT_EQ(cl.firstArgument(), "/music/My List.m3u8");
    EXPECT_EQ(cl.arguments().size(), 3);
}

// A fixed order of checks decides the action, not the typed order. "--shell --shutdown" gives
// ShutDownComputer, "--hibernate" wins over "--standby", and "--noquit" overrides even
// "--shutdown".
TEST(LaunchSwitches, QuitActionFollowsTheFirstSwitchInOrder) {
    struct Case {
        QStringList args;
        QuitAction action;
    };
    const Case cases[] = {
        {{}, QuitAction::Plain},
        {{"--shell"}, QuitAction::SessionDialog},
        {{"--standby", "--shell"}, QuitAction::Standby},
        {{"--hibernate", "--standby"}, QuitAction::Hibernate},
        {{"--shell", "--shutdown"}, QuitAction::ShutDownComputer},
        {{"--noquit", "--shutdown"}, QuitAction::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLaunchSwitches(CommandLine(c.args)).quitAction, c.action)
            << c.args.join(' ').toStdString();
}

// Kiosk implies secure and bars URL input. --locked also sets kiosk and bars dragging out, while
// --url allows URL input again. The "!" suffix adds the keep flag. Only --default skips loading
// settings. The loadtimer path after ":" keeps its spaces, and a bare --loadtimer leaves it empty.
TEST(LaunchSwitches, ModesAndImpliedSwitches) {
    const auto kiosk = ReadLaunchSwitches(CommandLine({"--kiosk:rnd,vol50"}));
    EXPECT_TRUE(kiosk.kiosk);
    EXPECT_TRUE(kiosk.secure);
    EXPECT_FALSE(kiosk.urlInputAllowed);
    EXPECT_EQ(kiosk.kioskCodes, "rnd,vol50");

    const auto locked = ReadLaunchSwitches(CommandLine({"--LOCKED", "--url"}));
    EXPECT_TRUE(locked.kiosk);
    EXPECT_TRUE(locked.urlInputAllowed);
    EXPECT_FALSE(locked.dragOutAllowed);

    const auto plain = ReadLaunchSwitches(CommandLine({"/home/u/--kiosk/a.m3u"}));
    EXPECT_FALSE(plain.kiosk);
    EXPECT_TRUE(plain.urlInputAllowed);

    const auto refresh = ReadLaunchSwitches(CommandLine({"--noautorefresh", "--noautosetup"}));
    EXPECT_TRUE(refresh.noUserAutoRefresh);
    EXPECT_FALSE(refresh.noAutoSetup);

    const auto keep = ReadLaunchSwitches(CommandLine({"--notaskmgr!"}));
    EXPECT_TRUE(keep.noTaskManager);
    EXPECT_TRUE(keep.noTaskManagerKeep);

    EXPECT_TRUE(ReadLaunchSwitches(CommandLine({"--default"})).noLoadSettings);
    EXPECT_FALSE(ReadLaunchSwitches(CommandLine({"--nofailsave"})).noLoadSettings);

    const auto timer = ReadLaunchSwitches(CommandLine({"--loadtimer:/t/Night Shift.tpt"}));
    EXPECT_TRUE(timer.loadTimer);
    EXPECT_EQ(timer.loadTimerPath, "/t/Night Shift.tpt");
    EXPECT_TRUE(ReadLaunchSwitches(CommandLine({"--loadtimer"})).loadTimerPath.isEmpty());
}

// Worked example: vol50 is 50% of 255, which is 127.5 and rounds to 128. "rnd" sets RepeatMode 2
// and calls repeatModeChanged once. "drl33%" sets alignment 2 with a left width of 33. "xyz" and
// the empty code change nothing.
TEST(OptionCodes, ApplyToSettings) {
    Settings s;
    int repeatRefreshes = 0;
    OptionCodeEffects effects;
    effects.repeatModeChanged = [&] { ++repeatRefreshes; };
    ApplyOptionCodes("rnd,vol50,fd0,stp,pdn,rp1,rs1,rm0,xyz,,drl33%", s, false, effects);
    EXPECT_EQ(s.RepeatMode, 2);
    EXPECT_EQ(repeatRefreshes, 1);
    EXPECT_EQ(s.Volume, 128); // 127.5 rounds to the even neighbour
    EXPECT_FALSE(s.Fading);
    EXPECT_EQ(s.EndSongMode, 3);
    EXPECT_EQ(s.PlaylistDoubleClick, 2);
    EXPECT_TRUE(s.RemovePlayedSongs);
    EXPECT_TRUE(s.RemoveSkippedSongs);
    EXPECT_FALSE(s.RemoveMissingSongs);
    EXPECT_EQ(s.DirectoryListAlignment, 2);
    EXPECT_EQ(s.DirectoryListLeftWidth, 33);
}

// Worked numbers: vol1 is 2.55, which gives 3. vol30x reads 30, which is 76.5 and gives 76. vol100
// gives 255, and vol101 is ignored. drl5 sets alignment 1 with top height 5. drl9 and drl81% are
// ignored.
TEST(OptionCodes, RangesAndKioskLimits) {
    struct Case {
        const char* codes;
        int alignment, left, top, volume;
    };
    const Settings d;
    const Case cases[] = {
        {"drl9", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, d.Volume},
        {"drl5", 1, d.DirectoryListLeftWidth, 5, d.Volume},
        {"drl0", 0, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, d.Volume},
        {"drl81%", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, d.Volume},
        {"vol0", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, 0},
        {"vol100", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, 255},
        {"vol101", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, d.Volume},
        {"vol1", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, 3},
        {"vol30x", d.DirectoryListAlignment, d.DirectoryListLeftWidth, d.DirectoryListTopHeight, 76},
    };
    for (const auto& c : cases) {
        Settings s;
        ApplyOptionCodes(QString::fromLatin1(c.codes), s, false);
        EXPECT_EQ(s.DirectoryListAlignment, c.alignment) << c.codes;
        EXPECT_EQ(s.DirectoryListLeftWidth, c.left) << c.codes;
        EXPECT_EQ(s.DirectoryListTopHeight, c.top) << c.codes;
        EXPECT_EQ(s.Volume, c.volume) << c.codes;
    }
    // In kiosk mode, ap0 does not leave AutoPlay off. Outside kiosk mode it does.
    Settings kiosk;
    ApplyOptionCodes("ap0", kiosk, true);
    EXPECT_TRUE(kiosk.AutoPlay);
    Settings normal;
    ApplyOptionCodes("ap0", normal, false);
    EXPECT_FALSE(normal.AutoPlay);
}

} // namespace
} // namespace tarnel
