// The real program with --led on a private X server, playing a tone into a private PulseAudio server: the
// server's keyboard lights are read while the song plays, pauses and stops, and after the program ended.
#include "support/audio_test_support.h"
#include "support/private_x_server.h"
#include "support/program_run.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace tarnel::test {
namespace {

class KeyboardLightsProgram : public PulseServerSuite {
protected:
    void SetUp() override {
        PulseServerSuite::SetUp();
        if (IsSkipped())
            return;
        if (x_.display().isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed: no X server to hold keyboard lights";
        if (x_.lockLights().isEmpty())
            GTEST_SKIP() << "the X server has no keyboard extension to tell its lights";
    }

    QString base() const { return QString::fromStdString(dir_.file("party")); }
    std::string logText() const { return DiagnosticLogTexts(base() + ".dbg").join('\n').toStdString(); }

    // Reads the lights every 10 ms for `ms` milliseconds.
    QList<QByteArray> watch(int ms) const {
        QList<QByteArray> seen;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            seen.append(x_.lockLights());
            QThread::msleep(10);
        }
        return seen;
    }
    // Waits until the lights show `lights`, for at most `ms` milliseconds.
    bool waitFor(const QByteArray& lights, int ms) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (x_.lockLights() == lights)
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    bool remote(const QProcessEnvironment& env, const QString& code) const {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(BinDir() + "/tarnel-remote", {"cmd", code});
        return tool.waitForFinished(30000) && tool.exitCode() == 0;
    }

    TempDir dir_;
    PrivateXServer x_;
};

TEST_F(KeyboardLightsProgram, TheLightsFollowTheSongPauseAndStopAndAreOffAfterTheQuit) {
    const QString folder = QString::fromStdString(dir_.file("songs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A tone of 0.65 on both channels in band 11 (about 345 Hz) at full volume: 2.6 lights' worth, Num and
    // Caps Lock.
    ASSERT_TRUE(MakeSong(folder.toStdString() + "/01 tone.flac",
                         "aevalsrc=0.65*sin(2*PI*345*t)|0.65*sin(2*PI*345*t):s=48000:d=60",
                         {"-c:a", "flac"}));
    QFile ini(base() + ".ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("OutputDevice=pulse:testsink\r\nVolume=255\r\nSpectrum=1\r\n"
              "Fading=0\r\nRepeatMode=0\r\nAutoPlay=0\r\n");
    ini.close();

    const PrivateSessionBus bus(QString::fromStdString(dir_.file("session")));
    ASSERT_TRUE(bus.started()) << "dbus-daemon did not start";
    QProcessEnvironment env = OffscreenEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLatin1(x_.display()));
    bus.applyTo(env);
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(TarnelProgram(), {"--base=" + base() + ".ini", "--multiinst", "--led", "--play", folder});
    ASSERT_TRUE(player.waitForStarted(10000)) << player.errorString().toStdString();
    ASSERT_TRUE(WaitForLogLine(base() + ".dbg", "LED timer started", 30000)) << logText();
    ASSERT_TRUE(WaitForLogLine(base() + ".dbg", "  LED Spectrum analyzer started", 30000)) << logText();

    // Playing: the song's loudness, which stays two lights while the tone sounds.
    ASSERT_TRUE(waitFor("NC-", 20000)) << "the lights showed " << x_.lockLights().toStdString() << "\n"
                                       << logText();
    QThread::msleep(500);
    const QList<QByteArray> playing = watch(1000);
    EXPECT_GE(playing.count("NC-"), playing.size() * 9 / 10) << playing.join(' ').toStdString();

    // Paused: Caps Lock blinks, 100 ms on and 100 ms off; Num and Scroll stay dark.
    ASSERT_TRUE(remote(env, "202"));
    ASSERT_TRUE(WaitForLogLine(base() + ".dbg", "Sound paused", 20000)) << logText();
    const QList<QByteArray> paused = watch(2000);
    int turns = 0;
    for (qsizetype i = 1; i < paused.size(); ++i)
        turns += paused[i] != paused[i - 1] ? 1 : 0;
    EXPECT_EQ(paused.count("-C-") + paused.count("---"), paused.size()) << paused.join(' ').toStdString();
    EXPECT_GE(turns, 6) << "Caps Lock blinks: " << paused.join(' ').toStdString();
    EXPECT_GE(paused.count("-C-"), paused.size() / 4) << paused.join(' ').toStdString();
    EXPECT_GE(paused.count("---"), paused.size() / 4) << paused.join(' ').toStdString();

    // Stopped: Caps Lock on.
    ASSERT_TRUE(remote(env, "203"));
    ASSERT_TRUE(WaitForLogLine(base() + ".dbg", "Sound stopped", 20000)) << logText();
    ASSERT_TRUE(waitFor("-C-", 10000)) << x_.lockLights().toStdString();
    const QList<QByteArray> stopped = watch(1000);
    EXPECT_EQ(stopped.count("-C-"), stopped.size()) << stopped.join(' ').toStdString();

    // The quit leaves every light off, the stopped state's Caps Lock too.
    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    EXPECT_EQ(x_.lockLights(), "---");
    const QStringList log = DiagnosticLogTexts(base() + ".dbg");
    EXPECT_TRUE(log.contains("Starting LED timer"));
    EXPECT_TRUE(log.contains("Stopping LED Spectrum analyzer"));
    EXPECT_TRUE(log.contains("Unloading main form finished, should now terminate (Quitting finished)"));
}

} // namespace
} // namespace tarnel::test
