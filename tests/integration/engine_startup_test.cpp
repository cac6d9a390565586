/*
 * Starts the real player with its real sound engine and reads its diagnostic log to learn which
 * output device it opened at start-up. RunPlayer launches the program offscreen, without a display
 * or session bus, with PULSE_SERVER set to a given address. It waits for "Performing misc
 * options", ends the player with SIGTERM and returns the log. OpenedDevice checks that the
 * start-up lines come in order and extracts the device label. PulseServer supplies a private
 * PulseAudio server with a null sink for the test that expects the server's output.
 */
#include "base/text_file.h"
#include "support/fake_layer.h"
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
#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::WaitForLogLine;

QStringList LogTexts(const QString& path) {
    return test::DiagnosticLogTexts(path);
}

// A private PulseAudio server with a null sink, on a socket of its own.
class PulseServer {
public:
    bool start() {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() ||
            QStandardPaths::findExecutable("pactl").isEmpty())
            return false;
        // The owner-only runtime folder holds the server's native socket, whose path the script
        // below passes to the protocol module.
        QDir(m_dir.path()).mkdir("rt");
        QFile::setPermissions(m_dir.path() + "/rt", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        socket = m_dir.path() + "/rt/native";
        QFile script(m_dir.path() + "/test.pa");
        if (!script.open(QIODevice::WriteOnly))
            return false;
        // The script makes the null sink the default sink and serves it on the private socket with
        // anonymous auth, so clients need no cookie.
        script.write("load-module module-null-sink sink_name=testsink rate=48000 channels=2 "
                     "sink_properties=device.description=TestSink\n"
                     "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                     socket.toUtf8() + "\nset-default-sink testsink\n");
        script.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_RUNTIME_DIR and HOME both point into the temporary folder, so the server keeps its
        // state there and not in the user's folders.
        env.insert("XDG_RUNTIME_DIR", m_dir.path() + "/rt");
        env.insert("HOME", m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.start("pulseaudio", {"-n", "-F", script.fileName(), "--daemonize=no", "--exit-idle-time=-1",
                                      "--use-pid-file=no", "--enable-memfd=no", "--log-target=stderr"});
        if (!m_server.waitForStarted(5000))
            return false;
        // Readiness means answering on the socket. There are up to 100 tries, each waiting up to 2
        // s for pactl and sleeping 50 ms after a failure; if all fail, start returns false and the
        // test skips.
        for (int i = 0; i < 100; ++i) {
            QProcess info;
            QProcessEnvironment infoEnv = QProcessEnvironment::systemEnvironment();
            infoEnv.insert("PULSE_SERVER", "unix:" + socket);
            info.setProcessEnvironment(infoEnv);
            info.start("pactl", {"info"});
            if (info.waitForFinished(2000) && info.exitCode() == 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Stops the server if it still runs, waiting up to 5 s, before the temporary folder with its
    // socket goes away.
    ~PulseServer() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }
    QString socket;

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

// Starts the real program with the real engine, lets it reach its message loop and ends it; the log.
QStringList RunPlayer(const QString& pulseServer) {
    QTemporaryDir tmp;
    EXPECT_TRUE(tmp.isValid());
    const QString base = tmp.path() + "/party";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Without DISPLAY and a session bus the player cannot reach the user's desktop.
    env.remove("DISPLAY");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("PULSE_SERVER", pulseServer);
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(test::BinDir() + "/tarnel", {"--base=" + base + ".ini", "--multiinst"});
    EXPECT_TRUE(player.waitForStarted(10000)) << player.errorString().toStdString();
    EXPECT_TRUE(WaitForLogLine(base + ".dbg", "Performing misc options", 30000))
        << player.readAllStandardError().toStdString() << LogTexts(base + ".dbg").join('\n').toStdString();
    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    EXPECT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    return LogTexts(base + ".dbg");
}

// The opened device's label, checked against the order of the start-up's lines.
QString OpenedDevice(const QStringList& log) {
    const QStringList expected = {"Loading & initializing layer",
                                  "  layer: Tarnel sound engine",
                                  "  soundsystem: ",
                                  "Preparing sound system (",
                                  "  device: ",
                                  "Performing misc options",
                                  "Pre-Freeing memory...",
                                  "Unloading main form finished"};
    // at is the index just after the previous match, and each prefix is searched only from there,
    // so the lines must appear in this order. For example, if "  device: " is found at index 10,
    // "Performing misc options" must be at 11 or later.
    qsizetype at = 0;
    QString device;
    for (const QString& start : expected) {
        qsizetype found = -1;
        for (qsizetype i = at; i < log.size() && found < 0; ++i)
            if (log[i].startsWith(start))
                found = i;
        EXPECT_GE(found, at) << "missing or out of order: " << start.toStdString() << "\n"
                             << log.join('\n').toStdString();
        // A missing or out-of-order line leaves found at -1, which fails the EXPECT_GE above and
        // yields an empty label.
        if (found < 0)
            return {};
        if (start == "  device: ")
            device = log[found].mid(start.size());
        at = found + 1;
    }
    return device;
}

TEST(EngineStartup, WithoutASoundServerThePlayerOpensTheSilentOutput) {
    // The socket path does not exist, so no PulseAudio server answers and the player has to fall
    // back to another output.
    const QStringList log = RunPlayer("unix:/nonexistent/tarnel-test-no-server");
    const QString device = OpenedDevice(log);
    // A machine without a sound card has only the silent output; one with a card opens that first.
    EXPECT_TRUE(device.startsWith("Silent output - ") || device.startsWith("ALSA - "))
        << device.toStdString();
    EXPECT_TRUE(log.contains("Preparing sound system (" + device + ")"));
    EXPECT_TRUE(log.contains("    CDDA: off, JitterCorrection: Off"));
    EXPECT_TRUE(log.contains("  activating endsong callback support"));
    // The engine beside the program is the one loaded, and the log names it.
    EXPECT_TRUE(
        log.contains("  layer file: " + QFileInfo(test::BinDir() + "/tarnel.lay").canonicalFilePath()))
        << log.join('\n').toStdString();
}

TEST(EngineStartup, WithPulseAudioThePlayerOpensTheServersOutput) {
    PulseServer pulse;
    if (!pulse.start())
        GTEST_SKIP() << "PulseAudio (pulseaudio, pactl) is not available";
    const QString device = OpenedDevice(RunPlayer("unix:" + pulse.socket));
    EXPECT_TRUE(device.startsWith("PulseAudio - ")) << device.toStdString();
}

} // namespace
} // namespace tarnel
