/*
 * Starts the real player against a private session bus and drives it through playerctl, checking
 * what the bus reports back. SetUp skips the test when a tool is missing, starts the bus, builds
 * an offscreen environment pointed at that bus and writes two 30-second FLAC sine songs.
 * startPlayer then launches the program and waits for two diagnostic log lines before any request
 * is sent. ctl runs one playerctl call and returns its trimmed output; waitFor repeats that call
 * until a predicate holds or 5 seconds pass. TearDown sends SIGTERM to a player that is still
 * running.
 */
#include "support/audio_test_support.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tarnel {
namespace {

using test::WaitForLogLine;

// The real player on a private session bus, driven and read with playerctl. Its sound goes to the engine's
// silent output (no sound server in the environment).
class MprisTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing tool skips the test rather than failing it, because the bus daemon, the
        // controller and the song maker all come from the system.
        for (const char* tool : {"dbus-daemon", "playerctl", "ffmpeg"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ASSERT_TRUE(tmp.isValid());
        bus = std::make_unique<test::PrivateSessionBus>(tmp.path());
        ASSERT_TRUE(bus->started());
        env = test::OffscreenEnvironment();
        bus->applyTo(env);
        // Removing PULSE_SERVER keeps an address inherited from the caller's environment from
        // reaching the player.
        env.remove("PULSE_SERVER");
        music = tmp.path() + "/music";
        QDir().mkpath(music);
        // Both songs are the same 30-second tone and are told apart only by file name; that length
        // is what mpris:length is compared with later.
        for (const char* name : {"one", "two"})
            ASSERT_TRUE(test::MakeSong((music + "/" + name + ".flac").toStdString(),
                                       "sine=frequency=440:sample_rate=44100:duration=30", {"-c:a", "flac"}));
    }
    void TearDown() override {
        // Only a player still running is signalled; up to 30 s is allowed for it to end on its
        // own.
        if (player.state() != QProcess::NotRunning) {
            ::kill(pid_t(player.processId()), SIGTERM);
            player.waitForFinished(30000);
        }
    }
    void startPlayer(const QStringList& args) {
        player.setProcessEnvironment(env);
        // Output and errors go to the null device, so no unread pipe can fill up and block the
        // player.
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        // With --base pointing at p.ini, the player's diagnostic log is p.dbg, which is the file
        // the two waits below read.
        player.start(test::TarnelProgram(),
                     QStringList{"--base=" + tmp.path() + "/p.ini", "--multiinst"} + args);
        ASSERT_TRUE(player.waitForStarted(10000));
        ASSERT_TRUE(WaitForLogLine(tmp.path() + "/p.dbg", "MPRIS: org.mpris.MediaPlayer2.tarnel", 30000));
        // The name is taken early in the start-up; requests that come while the folders of the command line
        // are still being read are refused, as they are from every other remote.
        ASSERT_TRUE(WaitForLogLine(tmp.path() + "/p.dbg", "Performing misc options", 30000));
    }
    QString ctl(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("playerctl", QStringList{"--player=tarnel"} + args);
        // A playerctl call that hangs fails the test through EXPECT, but ctl still returns
        // whatever output was read, possibly empty.
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Asks until the answer is `expected` (5 s at most); the last answer.
    QString waitFor(const QStringList& args, const std::function<bool(const QString&)>& ok) {
        QElapsedTimer t;
        t.start();
        QString last;
        // After 5000 ms the last reply is returned even if it never matched, so the caller's
        // EXPECT shows the value actually seen.
        while (t.elapsed() < 5000) {
            last = ctl(args);
            if (ok(last))
                break;
            QThread::msleep(100);
        }
        return last;
    }
    QString waitFor(const QStringList& args, const QString& expected) {
        // Exact-match form, forwarding to the predicate form.
        return waitFor(args, [&](const QString& s) { return s == expected; });
    }

    // Members are destroyed in reverse order: bus goes first, and tmp goes last because it holds
    // the bus files, the songs and the player's files.
    QTemporaryDir tmp;
    QProcessEnvironment env;
    QString music;
    QProcess player;
    std::unique_ptr<test::PrivateSessionBus> bus;
};

TEST_F(MprisTest, PlayerctlControlsAndReadsThePlayer) {
    startPlayer({"--set:ap0", music});
    EXPECT_EQ(ctl({"status"}), "Stopped");
    // Repeat all, in playlist order.
    ctl({"shuffle", "Off"});
    EXPECT_EQ(waitFor({"shuffle"}, "Off"), "Off");
    // Loop is only read here, not set, so this checks the player's starting repeat mode.
    EXPECT_EQ(ctl({"loop"}), "Playlist");
    ctl({"play"});
    EXPECT_EQ(waitFor({"status"}, "Playing"), "Playing");
    EXPECT_EQ(waitFor({"metadata", "xesam:url"}, [](const QString& s) { return s.endsWith("one.flac"); })
                  .toStdString(),
              QUrl::fromLocalFile(music + "/one.flac").toString().toStdString());
    // mpris:length is in microseconds: 30 s × 1,000,000 = 30000000, matching the songs made in
    // SetUp.
    EXPECT_EQ(ctl({"metadata", "mpris:length"}), "30000000");
    EXPECT_FALSE(ctl({"metadata", "xesam:title"}).isEmpty());

    // A seek to 12 s is accepted between 11.5 and 20: half a second of rounding below, and the
    // playing time that passes while waitFor polls above.
    ctl({"position", "12"});
    const double position =
        waitFor({"position"}, [](const QString& s) { return s.toDouble() >= 11.5; }).toDouble();
    EXPECT_GE(position, 11.5);
    EXPECT_LT(position, 20.0);

    ctl({"pause"});
    EXPECT_EQ(waitFor({"status"}, "Paused"), "Paused");
    // play-pause from Paused must resume playback.
    ctl({"play-pause"});
    EXPECT_EQ(waitFor({"status"}, "Playing"), "Playing");

    // With shuffle off, next moves to two.flac in playlist order.
    ctl({"next"});
    EXPECT_TRUE(waitFor({"metadata", "xesam:url"}, [](const QString& s) {
                    return s.endsWith("two.flac");
                }).endsWith("two.flac"));

    // The same song through the remote-control socket and its shared-memory block.
    // While the crossfade runs (state 8) the text is empty: asked again until it has ended.
    QProcess remote;
    remote.setProcessEnvironment(env);
    QStringList fields;
    QElapsedTimer waited;
    waited.start();
    // Polled every 200 ms for at most 10 s until the reply contains state=1.
    while (!fields.contains("state=1") && waited.elapsed() < 10000) {
        remote.start(test::BinDir() + "/tarnel-remote", {"song", "801"});
        ASSERT_TRUE(remote.waitForFinished(10000));
        EXPECT_EQ(remote.exitCode(), 0);
        fields = QString::fromUtf8(remote.readAllStandardOutput()).split('\n');
        QThread::msleep(200);
    }
    // Here length=30000 is the same 30 s in milliseconds, unlike the microseconds reported over
    // MPRIS.
    for (const char* field : {"text=two.flac", "kind=2", "length=30000", "playing=1", "paused=0"})
        EXPECT_TRUE(fields.contains(field)) << field << "\n" << fields.join('\n').toStdString();
    remote.start(test::BinDir() + "/tarnel-remote", {"text", "200"});
    ASSERT_TRUE(remote.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(remote.readAllStandardOutput()).trimmed(), music + "/two.flac");

    ctl({"volume", "0.5"});
    // A volume of 0.5 is read back just under 0.5, so only the first four characters are compared
    // with "0.49".
    EXPECT_EQ(waitFor({"volume"}, [](const QString& s) { return s.startsWith("0.49"); }).left(4), "0.49");

    // Each loop mode and shuffle On are set and then read back, ending in states that differ from
    // where the test began.
    ctl({"loop", "Track"});
    EXPECT_EQ(waitFor({"loop"}, "Track"), "Track");
    ctl({"loop", "Playlist"});
    EXPECT_EQ(waitFor({"loop"}, "Playlist"), "Playlist");
    ctl({"shuffle", "On"});
    EXPECT_EQ(waitFor({"shuffle"}, "On"), "On");

    ctl({"stop"});
    EXPECT_EQ(waitFor({"status"}, "Stopped"), "Stopped");
}

TEST_F(MprisTest, KioskModeRefusesWhatItsUserMayNotDo) {
    startPlayer({"--kiosk", music});
    const QString before = ctl({"volume"});
    // Fixed sleeps are used instead of waitFor, because waiting for an unchanged value would
    // succeed at once.
    ctl({"volume", "0.1"});
    QThread::msleep(700);
    EXPECT_EQ(ctl({"volume"}), before);
    ctl({"shuffle", "Off"});
    QThread::msleep(500);
    EXPECT_EQ(ctl({"shuffle"}), "On"); // the default repeat mode is random
    // Playing is for everyone.
    ctl({"play"});
    EXPECT_EQ(waitFor({"status"}, "Playing"), "Playing");
}

// playerctl -l lists the players on the private bus; an empty list shows that --nomsg left the
// player without an MPRIS name.
TEST_F(MprisTest, NoServiceWithNoMsgAndNoBus) {
    player.setProcessEnvironment(env);
    player.setStandardErrorFile(QProcess::nullDevice());
    player.start(test::TarnelProgram(), {"--base=" + tmp.path() + "/p.ini", "--multiinst", "--nomsg"});
    ASSERT_TRUE(WaitForLogLine(tmp.path() + "/p.dbg", "Performing misc options", 30000));
    EXPECT_TRUE(ctl({"-l"}).isEmpty());
    ::kill(pid_t(player.processId()), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(30000));

    // The bus address names a socket path where no daemon listens; the player must log that no
    // session bus was found, yet still start and end with exit code 0.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.path() + "/nobus");
    QProcess lonely;
    lonely.setProcessEnvironment(env);
    lonely.setStandardErrorFile(QProcess::nullDevice());
    lonely.start(test::TarnelProgram(), {"--base=" + tmp.path() + "/q.ini", "--multiinst"});
    ASSERT_TRUE(WaitForLogLine(tmp.path() + "/q.dbg", "Performing misc options", 30000));
    EXPECT_TRUE(test::DiagnosticLogTexts(tmp.path() + "/q.dbg").contains("MPRIS: no session bus"));
    ::kill(pid_t(lonely.processId()), SIGTERM);
    EXPECT_TRUE(lonely.waitForFinished(30000));
    EXPECT_EQ(lonely.exitCode(), 0);
}

} // namespace
} // namespace tarnel
