/*
 * Runs the player against a Python script that stands in for logind on a private system bus, with
 * a private session bus beside it, so that sleep, shutdown, session switching and a remote
 * power-off can be driven from the test. SetUp starts both buses, starts the script with the
 * system bus address, waits for its "ready" line, then builds the player's environment. The
 * script's standard output is the test's view of what the player did: waitForMock gathers its
 * lines into mockLines and counts matches, while control calls the script's test.Control methods
 * through dbus-send. TearDown ends the player before the script.
 */
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarnel {
namespace {

using test::DiagnosticLogTexts;
using test::TarnelProgram;
using test::WaitForLogLine;

// The player against a scripted logind on a private system bus; the machine's own buses are never reached.
class PowerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() || !QFile::exists("/usr/bin/python3"))
            GTEST_SKIP() << "dbus-daemon or python3 missing (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(tmp.isValid());
        session = std::make_unique<test::PrivateSessionBus>(tmp.path() + "/session");
        ASSERT_TRUE(session->started());
        systemBus = std::make_unique<test::PrivateSystemBus>(tmp.path() + "/system");
        ASSERT_TRUE(systemBus->started()) << systemBus->error().toStdString();
        systemAddress = systemBus->address();

        // The script path is formed by joining the compile-time TARNEL_TESTS_DIR literal with the
        // relative path.
        logind.start("/usr/bin/python3", {TARNEL_TESTS_DIR "/integration/mock_logind.py", systemAddress});
        ASSERT_TRUE(waitForMock("ready", 15000)) << logind.readAllStandardError().toStdString();

        env = test::OffscreenEnvironment();
        session->applyTo(env);
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemAddress);
        // The tests compare log texts literally, so the language is fixed to English.
        env.insert("LANGUAGE", "en");
        base = tmp.path() + "/player";
    }
    void TearDown() override {
        if (player.state() != QProcess::NotRunning) {
            ::kill(pid_t(player.processId()), SIGTERM);
            player.waitForFinished(30000);
        }
        if (logind.state() != QProcess::NotRunning) {
            logind.terminate();
            logind.waitForFinished(5000);
        }
    }
    // Waits until the mock has reported `line` (more often than `after` times).
    bool waitForMock(const QString& line, int ms, int after = 0) {
        // mockLines gathers lines across calls and is never cleared, so `after` counts earlier
        // reports too: after=1 waits for a second occurrence.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            // Each pass blocks for at most 100 ms, so the deadline is still checked while the
            // script stays silent.
            logind.waitForReadyRead(100);
            mockLines += QString::fromUtf8(logind.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            if (mockLines.count(line) > after)
                return true;
        }
        return false;
    }
    void control(const QString& method, bool value) {
        QProcess call;
        // --print-reply makes dbus-send wait for the method's reply, so a non-zero exit code means
        // the call failed.
        call.start("dbus-send", {"--bus=" + systemAddress, "--print-reply", "--dest=org.freedesktop.login1",
                                 "/org/freedesktop/login1", "test.Control." + method,
                                 value ? "boolean:true" : "boolean:false"});
        ASSERT_TRUE(call.waitForFinished(10000));
        ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
    }
    void startPlayer() {
        player.setProcessEnvironment(env);
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        player.start(TarnelProgram(), {"--base=" + base + ".ini", "--multiinst"});
        ASSERT_TRUE(player.waitForStarted(10000));
        ASSERT_TRUE(WaitForLogLine(base + ".dbg", "Performing misc options", 30000));
    }

    QTemporaryDir tmp;
    std::unique_ptr<test::PrivateSessionBus> session;
    std::unique_ptr<test::PrivateSystemBus> systemBus;
    QString systemAddress;
    QProcess logind;
    QStringList mockLines;
    QProcessEnvironment env;
    QString base;
    QProcess player;
};

TEST_F(PowerProgramTest, SleepClosesTheSoundSystemInsideTheLockAndWakingTakesItAgain) {
    startPlayer();
    // The script reports this line when the player takes its delay lock for sleep and shutdown at
    // start-up.
    ASSERT_TRUE(waitForMock("inhibit sleep:shutdown delay", 10000));

    control("EmitPrepareForSleep", true);
    ASSERT_TRUE(waitForMock("released", 10000));
    // The lock goes only once the output has been closed.
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg").contains("  Standing by / Hybernate"));
    EXPECT_TRUE(DiagnosticLogTexts(base + ".dbg").contains("Preparing to close sound system"));

    // Waking must log the done line and take the lock again, which shows as a second inhibit
    // report (after=1).
    control("EmitPrepareForSleep", false);
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "  Done: Standing by / Hybernate", 10000));
    EXPECT_TRUE(waitForMock("inhibit sleep:shutdown delay", 10000, 1));

    // A wake-up without a sleep before it only says so.
    control("EmitPrepareForSleep", false);
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "  (Done: Standing by / Hybernate)", 10000));

    ::kill(pid_t(player.processId()), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_FALSE(mockLines.contains("PowerOff True"));
}

TEST_F(PowerProgramTest, ASystemShutDownEndsThePlayerBeforeTheLockGoes) {
    startPlayer();
    ASSERT_TRUE(waitForMock("inhibit sleep:shutdown delay", 10000));
    control("EmitPrepareForShutdown", true);
    // The player has to exit on its own first; only after that is the script's "released" report
    // looked for.
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_TRUE(waitForMock("released", 10000));
    const QStringList log = DiagnosticLogTexts(base + ".dbg");
    EXPECT_TRUE(log.contains("Session end: PrepareForShutdown"));
    EXPECT_TRUE(log.contains("Unloading main form finished, should now terminate (Quitting finished)"));
    EXPECT_FALSE(mockLines.contains("PowerOff True"));
}

TEST_F(PowerProgramTest, AnotherUsersSessionInFrontPausesAndComingBackResumes) {
    startPlayer();
    // SetActive switches the session's active state in the script, which the player answers with
    // the leave and re-enter log lines.
    control("SetActive", false);
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "Leaving session", 10000));
    control("SetActive", true);
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "ReEntering session", 10000));
}

TEST_F(PowerProgramTest, RemoteShutDownCountsDownThenEndsThePlayerThenPowersOff) {
    startPlayer();
    QProcess remote;
    remote.setProcessEnvironment(env);
    remote.start(test::BinDir() + "/tarnel-remote", {"cmd", "590"});
    // The remote client returns once its request is handed over; the countdown runs inside the
    // player.
    ASSERT_TRUE(remote.waitForFinished(30000));
    EXPECT_EQ(remote.exitCode(), 0) << remote.readAllStandardError().toStdString();

    // Nothing before the 32 seconds are up.
    QThread::msleep(5000);
    // After 5 s, one 100 ms check must find no power-off yet; the 60 s wait that follows covers
    // the rest of the countdown.
    EXPECT_FALSE(waitForMock("PowerOff True", 100));
    ASSERT_TRUE(waitForMock("PowerOff True", 60000));
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitCode(), 0);
    const QStringList log = DiagnosticLogTexts(base + ".dbg");
    EXPECT_TRUE(log.contains("Unloading player, preparing to shut down"));
    EXPECT_TRUE(log.contains("Sending ShutDown signal"));
}

} // namespace
} // namespace tarnel
