// The real program's tray icon on a private session bus, with a scripted StatusNotifierWatcher standing in
// for the desktop's tray, under a private X server.
#include "base/text_file.h"
#include "support/audio_test_support.h"
#include "support/private_x_server.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarnel {
namespace {

using test::WaitForLogLine;

const QString kPython = QStringLiteral("/usr/bin/python3");

// Checks that the interpreter at kPython can import the dbus bindings and GLib that the watcher
// script uses. A timeout, a crash or an import error all count as unavailable.
bool PythonDBusAvailable() {
    QProcess p;
    p.start(kPython, {"-c", "import dbus, dbus.mainloop.glib, gi.repository.GLib"});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Polls `ok` every 100 ms until it holds or `ms` has passed, then calls it once more. A condition
// that turned true during the last sleep still counts, and with `ms` of 0 only that last call
// runs.
bool WaitUntil(const std::function<bool()>& ok, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (ok())
            return true;
        QThread::msleep(100);
    }
    return ok();
}

class TrayProgramTest : public ::testing::Test {
protected:
    // The X server member already exists here, so its display can be checked. After the skips,
    // SetUp builds a private session bus in tmp. It then makes an environment that points Qt at
    // xcb on that display and at that bus, creates a one-minute FLAC song, and writes a UTF-16
    // settings file at base.ini.
    void SetUp() override {
        for (const char* tool : {"dbus-daemon", "gdbus", "ffmpeg"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        if (!PythonDBusAvailable())
            GTEST_SKIP() << "python3-dbus and python3-gi are not installed; they script the tray watcher";
        if (x.display().isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(tmp.isValid());
        bus = std::make_unique<test::PrivateSessionBus>(tmp.path());
        ASSERT_TRUE(bus->started());
        env = test::OffscreenEnvironment();
        // Overrides the offscreen platform so the player's windows exist on the X server, where
        // xdotool can find them.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", QString::fromLatin1(x.display()));
        bus->applyTo(env);
        env.remove("PULSE_SERVER");
        // Qt's StatusNotifierItem keeps a few bytes on its bus connection until the process ends.
        env.insert("LSAN_OPTIONS",
                   "suppressions=" + QStringLiteral(TARNEL_TESTS_DIR "/lsan.supp") + ":print_suppressions=0");
        music = tmp.path() + "/music";
        QDir().mkpath(music);
        ASSERT_TRUE(test::MakeSong((music + "/tray song.flac").toStdString(),
                                   "sine=frequency=440:sample_rate=44100:duration=60", {"-c:a", "flac"}));
        base = tmp.path() + "/p";
        // AutoPlay=0 keeps the player stopped, so the first tooltip reads "Stopped". The click
        // settings decide what Activate and ContextMenu do in the tests.
        TextFileWriter settings(base + ".ini", TextEncoding::Utf16Le, true);
        for (const char* line : {"TrayIcon=1", "TrayMinimize=1", "TrayLeftClick=1", "TrayRightClick=0",
                                 "AutoPlay=0", "PlayerWindowState=0"})
            settings.writeLine(QString::fromLatin1(line));
        ASSERT_TRUE(settings.commit());
    }
    // If the player still runs, it gets SIGTERM and must exit with 0. Otherwise the last 4000
    // bytes of base.err, where startPlayer sends its standard error, are printed.
    void TearDown() override {
        if (player.state() != QProcess::NotRunning) {
            ::kill(pid_t(player.processId()), SIGTERM);
            EXPECT_TRUE(player.waitForFinished(30000));
            // A sanitizer finding ends it with another code.
            EXPECT_EQ(player.exitCode(), 0) << [&] {
                QFile err(base + ".err");
                return err.open(QIODevice::ReadOnly) ? err.readAll().right(4000).toStdString()
                                                     : std::string();
            }();
        }
        stopWatcher();
    }
    // The watcher gets the test's environment, so it joins the private bus. Its standard output
    // collects in watcherOut until it prints "ready", for up to 10 s. waitForItem later parses the
    // same buffer.
    void startWatcher() {
        watcher = std::make_unique<QProcess>();
        watcher->setProcessEnvironment(env);
        watcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString script = QStringLiteral(TARNEL_TESTS_DIR "/integration/tray_watcher.py");
        watcher->start(kPython, {script});
        ASSERT_TRUE(watcher->waitForStarted(10000));
        ASSERT_TRUE(WaitUntil(
            [&] {
                watcher->waitForReadyRead(100);
                watcherOut += QString::fromUtf8(watcher->readAllStandardOutput());
                return watcherOut.contains("ready");
            },
            10000));
    }
    // Closing its input ends the watcher, as a tray that goes away.
    void stopWatcher() {
        if (!watcher)
            return;
        // watcherOut is cleared below so that after a restart waitForItem cannot match the old
        // watcher's "registered" line.
        watcher->closeWriteChannel();
        if (!watcher->waitForFinished(5000))
            watcher->kill();
        watcher.reset();
        watcherOut.clear();
    }
    // The item's bus name and path once it registered with the watcher.
    bool waitForItem(int ms) {
        // Scans the accumulated output for a line "registered <name> <path>" and keeps its second
        // and third space-separated fields. gdbus needs these fields, so waitForItem must succeed
        // before any toolTip or click call.
        return WaitUntil(
            [&] {
                watcher->waitForReadyRead(100);
                watcherOut += QString::fromUtf8(watcher->readAllStandardOutput());
                for (const QString& line : watcherOut.split('\n'))
                    if (line.startsWith("registered ")) {
                        item = line.section(' ', 1, 1);
                        itemPath = line.section(' ', 2, 2);
                        return true;
                    }
                return false;
            },
            ms);
    }
    void startPlayer() {
        player.setProcessEnvironment(env);
        // Standard output is discarded. The test waits for the "Starting timers / spectrum" step
        // in the .dbg log, not just for the process start.
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(base + ".err");
        player.start(test::TarnelProgram(), {"--base=" + base + ".ini", music});
        ASSERT_TRUE(player.waitForStarted(10000));
        ASSERT_TRUE(WaitForLogLine(base + ".dbg", "Starting timers / spectrum", 30000));
    }
    QString gdbus(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        // Calls a method on the item that waitForItem recorded and returns gdbus's standard
        // output, which is empty if the call fails.
        p.start("gdbus", QStringList{"call", "--session", "--dest", item, "--object-path", itemPath} + args);
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString toolTip() {
        return gdbus(
            {"--method", "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem", "ToolTip"});
    }
    void click(const char* method) {
        // Activate and ContextMenu take x and y coordinates; 10,10 is passed for both.
        gdbus({"--method", QString("org.kde.StatusNotifierItem.") + method, "10", "10"});
    }
    bool windowShown() {
        QByteArray out;
        // Any window ID printed for the player's process means at least one of its windows is
        // visible.
        x.xdotool({"search", "--onlyvisible", "--pid", QString::number(player.processId())}, &out);
        return !out.trimmed().isEmpty();
    }
    int remote(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        // Runs tarnel-remote from the build's bin directory and returns its exit code.
        p.start(test::BinDir() + "/tarnel-remote", args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }

    // Members are destroyed in reverse order: the bus first, then the player and watcher objects,
    // and the X server last. By then TearDown has ended both processes.
    test::PrivateXServer x;
    QTemporaryDir tmp;
    QProcessEnvironment env;
    QString music, base, item, itemPath, watcherOut;
    std::unique_ptr<QProcess> watcher;
    QProcess player;
    std::unique_ptr<test::PrivateSessionBus> bus;
};

TEST_F(TrayProgramTest, ItemRegistersFollowsThePlayerAndAnswersClicks) {
    startWatcher();
    startPlayer();
    ASSERT_TRUE(waitForItem(15000)) << watcherOut.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return toolTip().contains("Tarnel (Stopped)"); }, 10000))
        << toolTip().toStdString();

    // Left click: play / pause as the options say; the tooltip is the player's caption.
    click("Activate");
    EXPECT_TRUE(WaitUntil([&] { return toolTip().contains("tray song"); }, 15000)) << toolTip().toStdString();
    click("Activate");
    EXPECT_TRUE(WaitUntil([&] { return toolTip().contains("(Paused)"); }, 10000)) << toolTip().toStdString();

    // Hidden into the tray, the right click (show the player) brings the window back.
    ASSERT_TRUE(WaitUntil([&] { return windowShown(); }, 5000));
    // Command 601 hides the window, which with a tray present goes into the tray. The ContextMenu
    // click must then show it again.
    EXPECT_EQ(remote({"cmd", "601"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return !windowShown(); }, 5000));
    click("ContextMenu");
    EXPECT_TRUE(WaitUntil([&] { return windowShown(); }, 5000));

    // The desktop's tray restarts: the item registers with the new watcher.
    stopWatcher();
    startWatcher();
    EXPECT_TRUE(waitForItem(30000)) << watcherOut.toStdString();
}

// No watcher is started here, so the bus has no tray. Hiding must log the fallback instead, and
// command 600 must show the window again.
TEST_F(TrayProgramTest, WithoutATrayHidingMinimisesAndTheWindowStays) {
    startPlayer();
    EXPECT_EQ(remote({"cmd", "601"}), 0);
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "Tray not available, minimising instead", 10000));
    EXPECT_EQ(remote({"cmd", "600"}), 0); // the player answers and comes back
    EXPECT_TRUE(WaitUntil([&] { return windowShown(); }, 5000));
}

} // namespace
} // namespace tarnel
