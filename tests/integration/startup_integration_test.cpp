/*
 * Runs the built player as its own process and checks what it leaves behind. One test starts it
 * offscreen until it has started, terminates it, and checks three things: that its log holds the
 * start-up and shut-down steps in order, that the settings file was rewritten without the crash
 * marker, and that the play log holds only a byte order mark. A second test checks that --help and
 * --version print their text and exit with code 0. A third test checks which diagnostic lines
 * reach standard error with and without --verbose or TARNEL_VERBOSE.
 */
#include "base/text_file.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::OffscreenEnvironment;
using test::TarnelProgram;

TEST(Program, StartsOffscreenLogsItsStepsAndShutsDownInOrder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = tmp.path() + "/party";
    const QStringList lines = test::RunUntilStartedThenTerminate(base, {});
    const QStringList expected = {
        "Tarnel music player",
        "  base0: " + base + ".* (lng/icl/thm...)",
        "Loading & initializing layer",
        "Loading player form",
        "Performing settings",
        "Starting timers / spectrum",
        "Performing misc options",
        "Killing timers and virtual window",
        "Unloading player",
        "Saving settings",
        "Pre-Freeing memory...",
        "Unloading main form finished, should now terminate (Quitting finished)",
    };
    // `at` is where the next search begins, so each expected line must come after the previous
    // one. For example, if "Loading player form" is found at index 5, "Performing settings" is
    // looked for from index 6 on. indexOf returns -1 for a missing line, which fails ASSERT_GE as
    // well.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const auto found = lines.indexOf(line, at);
        ASSERT_GE(found, at) << "missing or out of order: " << line.toStdString() << "\nlog:\n"
                             << lines.join('\n').toStdString();
        at = found + 1;
    }
    EXPECT_FALSE(lines.contains("Sending m3u command to previous instance")); // --multiinst
    // The settings file was written at start with the crash marker and again at the orderly end without it.
    const auto ini = ReadTextFile(base + ".ini");
    ASSERT_TRUE(ini.ok);
    EXPECT_EQ(ini.encoding, TextEncoding::Utf16Le);
    EXPECT_NE(std::find(ini.lines.begin(), ini.lines.end(), "FailSave=0"), ini.lines.end());
    EXPECT_EQ(std::find(ini.lines.begin(), ini.lines.end(), "FailSave=1"), ini.lines.end());
    // The play log was created empty with its byte order mark.
    QFile playLog(base + ".log");
    ASSERT_TRUE(playLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(playLog.readAll(), QByteArray("\xFF\xFE", 2));
}

TEST(Program, HelpAndVersionAnswerWithoutStarting) {
    QTemporaryDir tmp;
    // Each switch runs in a fresh process. LANG and LANGUAGE pin the C locale and English, so the
    // prefixes checked below do not depend on the machine's language.
    for (const char* sw : {"--help", "--version"}) {
        QProcess p;
        auto env = OffscreenEnvironment();
        env.insert("LANG", "C.UTF-8");
        env.insert("LANGUAGE", "en");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(tmp.path());
        p.start(TarnelProgram(), {sw});
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << sw;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // Only the prefix is compared, so any "tarnel 0.x" version string passes.
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(sw) == "--help" ? "Usage: tarnel" : "tarnel 0."))
            << out.toStdString();
    }
}

TEST(Program, TheTerminalShowsProblemsUnlessAskedForEveryDiagnosticLine) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct Case {
        const char* name;
        QStringList extra;
        bool verboseEnv;
        bool everyLine;
    };
    // Only the --verbose switch and TARNEL_VERBOSE=1 expect the step line on standard error. Each
    // case has its own base name, so their .dbg logs never mix.
    for (const Case& c : {Case{"quiet", {}, false, false}, Case{"switch", {"--verbose"}, false, true},
                          Case{"environment", {}, true, true}}) {
        SCOPED_TRACE(c.name);
        const QString base = tmp.path() + "/" + c.name;
        auto env = OffscreenEnvironment();
        if (c.verboseEnv)
            env.insert("TARNEL_VERBOSE", "1");
        QProcess player;
        player.setProcessEnvironment(env);
        player.start(TarnelProgram(), QStringList{"--base=" + base + ".ini", "--multiinst"} + c.extra);
        ASSERT_TRUE(player.waitForStarted(10000));
        // The step line in the .dbg file shows the program is past start-up before it gets
        // SIGTERM.
        ASSERT_TRUE(test::WaitForLogLine(base + ".dbg", "Performing misc options", 30000));
        ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
        ASSERT_TRUE(player.waitForFinished(30000));
        const QString out = QString::fromUtf8(player.readAllStandardOutput());
        const QString err = QString::fromUtf8(player.readAllStandardError());
        // Standard output stays empty in every case; only standard error changes with verbosity.
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_EQ(err.contains("Performing misc options"), c.everyLine) << err.toStdString();
    }
}

} // namespace
} // namespace tarnel
