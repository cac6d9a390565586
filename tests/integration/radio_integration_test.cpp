// The real program and a real icecast2 server on 127.0.0.1 fed by ffmpeg: a station handed to the running
// player connects, the titles it announces reach the play log, a server that goes away leads to a
// reconnect and then the next song, and a station that refuses leaves the song playing, as heard on a
// private PulseAudio server.
#include "base/text_file.h"
#include "support/audio_test_support.h"
#include "support/icecast_server.h"
#include "support/program_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace tarnel::test {
namespace {

// kRate is the sink's sample rate, used to turn recorded frame counts into time in the second
// test.
constexpr std::size_t kRate = test::kSinkRate;

class RadioProgram : public ::testing::Test {
protected:
    // The PulseAudio server is shared by the whole suite; if it fails to start, it is reset to
    // null and the error kept, so only the test that needs it skips.
    static void SetUpTestSuite() {
        pulse_ = std::make_unique<PulseServer>();
        if (!pulse_->start(pulseError_))
            pulse_.reset();
    }
    static void TearDownTestSuite() { pulse_.reset(); }

    void SetUp() override {
        if (!OnPath("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed; it makes the songs and feeds the server";
        std::string error;
        // Each test gets a fresh server_; failing to start it skips the test.
        if (!server_.start(error))
            GTEST_SKIP() << error;
        runtime_ = base("run");
        ASSERT_TRUE(QDir().mkpath(runtime_));
        ::chmod(QFile::encodeName(runtime_).constData(), 0700);
        env_ = OffscreenEnvironment();
        env_.insert("XDG_RUNTIME_DIR", runtime_);
        env_.insert("LANGUAGE", "en");
        ASSERT_TRUE(QDir().mkpath(base("songs")));
    }
    void TearDown() override {
        if (player_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(player_.processId()), SIGTERM);
            player_.waitForFinished(30000);
        }
    }

    // Maps a name to a path inside the test's temporary directory.
    QString base(const QString& name) const { return QString::fromStdString(dir_.file(name.toStdString())); }
    QString station(const std::string& mount) const { return QString::fromStdString(server_.url(mount)); }

    void makeTone(const QString& name, int hz, int seconds) {
        char graph[128];
        // For hz=1000 and seconds=60 the graph reads aevalsrc=0.5*sin(2*PI*1000*t):s=48000:d=60, a
        // half-amplitude tone at 48 kHz lasting 60 s; snprintf cuts the text at 128 bytes instead
        // of overrunning.
        std::snprintf(graph, sizeof graph, "aevalsrc=0.5*sin(2*PI*%d*t):s=48000:d=%d", hz, seconds);
        ASSERT_TRUE(MakeSong((base("songs") + "/" + name).toStdString(), graph, {"-c:a", "flac"}));
    }

    // The player on the song folder, running once its start-up is done.
    void startPlayer(const QStringList& settingLines) {
        QFile ini(base("player.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The settings file is written before the start: fixed lines first, then the caller's
        // lines, such as the output device.
        ini.write(("RandomSeek=0\r\nRepeatMode=1\r\nEndSongMode=0\r\nFading=0\r\n" +
                   settingLines.join("\r\n") + "\r\n")
                      .toUtf8());
        ini.close();
        player_.setProcessEnvironment(env_);
        player_.setStandardOutputFile(QProcess::nullDevice());
        // Standard error is kept in player.err so endPlayer can show it when the exit code is not
        // 0.
        player_.setStandardErrorFile(base("player.err"));
        // Started without --multiinst, so this player owns the remote-control socket under
        // runtime_, which the second start in handOver reaches.
        player_.start(TarnelProgram(), {"--base=" + base("player.ini"), base("songs")});
        ASSERT_TRUE(player_.waitForStarted(10000));
        ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "Performing misc options", 30000));
    }

    // A second start hands the address to the running player.
    void handOver(const QString& address) {
        QProcess second;
        second.setProcessEnvironment(env_);
        // A separate base, so the second start writes second.dbg, where its "  success" line is
        // looked for.
        second.start(TarnelProgram(), {"--base=" + base("second.ini"), address});
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(DiagnosticLogTexts(base("second.dbg")).contains("  success"));
    }

    void endPlayer() {
        ::kill(static_cast<pid_t>(player_.processId()), SIGTERM);
        ASSERT_TRUE(player_.waitForFinished(30000));
        EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
        QFile err(base("player.err"));
        err.open(QIODevice::ReadOnly);
        EXPECT_EQ(player_.exitCode(), 0)
            << err.readAll().toStdString(); // a sanitizer finding ends it otherwise
    }

    QStringList playLog() const {
        QStringList lines;
        // The play log is read afresh on every call, so WaitFor polling sees lines added since the
        // last read.
        for (const QString& line : ReadTextFile(base("player.log")).lines)
            lines.append(line);
        return lines;
    }
    std::string diagnostics() const {
        return DiagnosticLogTexts(base("player.dbg")).join('\n').toStdString();
    }

    static std::unique_ptr<PulseServer> pulse_;
    static std::string pulseError_;
    TempDir dir_;
    Icecast server_;
    QString runtime_;
    QProcessEnvironment env_;
    QProcess player_;
};

std::unique_ptr<PulseServer> RadioProgram::pulse_;
std::string RadioProgram::pulseError_;

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    // One last check after the deadline, so a condition that became true during the final sleep is
    // not missed.
    return done();
}

TEST_F(RadioProgram, AHandedOverStationPlaysItsTitlesAndAServerThatStopsLeadsToTheNextSong) {
    // Two 60 s songs in file-name order: the first plays before the station arrives, and the
    // second is where the playlist goes once the station fails.
    makeTone("01 first.flac", 1000, 60);
    makeTone("02 second.flac", 2000, 60);
    ASSERT_TRUE(server_.startMp3Source("/test.mp3"));
    ASSERT_TRUE(server_.setTitle("/test.mp3", "Artist One - First Song"));
    startPlayer({});
    ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "Playitem: " + base("songs") + "/01 first.flac", 20000))
        << diagnostics();

    const QString address = station("/test.mp3");
    handOver(address);
    ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "PlayStream: " + address, 20000)) << diagnostics();
    ASSERT_TRUE(
        WaitFor([&] { return playLog().join('\n').contains("Test Radio: Artist One - First Song"); }, 20000))
        << playLog().join('\n').toStdString() << "\n"
        << diagnostics();
    // A new title is one new line.
    ASSERT_TRUE(server_.setTitle("/test.mp3", "Zweite Künstlerin - Grüße"));
    ASSERT_TRUE(WaitFor(
        [&] { return playLog().join('\n').contains("Test Radio: Zweite Künstlerin - Grüße"); }, 20000))
        << playLog().join('\n').toStdString();
    // After the second title arrived, the first title still appears exactly once in the play log.
    EXPECT_EQ(playLog().filter("Artist One - First Song").size(), 1);

    // The server goes away: the silent stream is connected again, which fails, and the playlist goes on.
    server_.kill();
    ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "  loading failed (" + address + ")", 40000))
        << diagnostics();
    ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "Playitem: " + base("songs") + "/02 second.flac", 20000))
        << diagnostics();
    const QStringList log = DiagnosticLogTexts(base("player.dbg"));
    // At least two connects are expected: the first, and the reconnect after the server was
    // killed.
    EXPECT_GE(log.count("PlayStream: " + address), 2) << "connected, then connected again";
    endPlayer();
}

TEST_F(RadioProgram, AStationThatRefusesLeavesTheSongPlaying) {
    if (pulse_ == nullptr)
        GTEST_SKIP() << "no PulseAudio server for the test: " << pulseError_;
    makeTone("01 tone.flac", 1000, 30);
    // A port from FreePort with no server started on it, so the connection is refused.
    const QString refused = "http://127.0.0.1:" + QString::number(FreePort()) + "/live.mp3";

    // The recorder starts before the player, so the tone is captured from its very first sound.
    MonitorRecorder recorder(dir_);
    startPlayer({"OutputDevice=pulse:testsink"});
    ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "  playback successfull", 20000)) << diagnostics();
    QElapsedTimer playing;
    playing.start();
    // One second of the song plays before the refused station is handed over.
    QThread::msleep(1000);
    handOver(refused);
    ASSERT_TRUE(WaitForLogLine(base("player.dbg"), "  loading failed (" + refused + ")", 20000))
        << diagnostics();
    QThread::msleep(2000);
    // playedMs runs from the "playback successfull" line until just before the player is ended.
    const double playedMs = static_cast<double>(playing.elapsed());
    endPlayer();
    const std::vector<float> heard = recorder.stop();

    // Index of the first sound above 0.05; npos means nothing was heard at all.
    const std::size_t first = FirstSound(heard, 0.05f);
    ASSERT_NE(first, std::string::npos) << "nothing was heard\n" << diagnostics();
    // Reference amplitude of the 1000 Hz tone over half a second (kRate/2 frames), measured from
    // half a second after it starts.
    const double full = ToneAmplitude(heard, first + kRate / 2, kRate / 2, 1000);
    ASSERT_GT(full, 0.2);
    // The tone sounds without a dip from its start until the player quits, past the refused connect.
    const std::size_t frames = heard.size() / 2;
    const std::size_t window = kRate / 50;
    std::size_t end = first + kRate / 10;
    // From 100 ms after the start, a 20 ms window (kRate/50) moves on in 10 ms steps (kRate/100)
    // while the tone stays above 90% of the reference amplitude.
    while (end + window < frames && ToneAmplitude(heard, end, window, 1000) > 0.9 * full)
        end += kRate / 100;
    // Frames converted to milliseconds: end − first frames at kRate frames per second.
    const double heardMs = static_cast<double>(end - first) * 1000.0 / kRate;
    // The unbroken tone must last to within 1 s of the time the player was measured playing.
    EXPECT_GT(heardMs, playedMs - 1000) << "the song faltered while the station refused\n" << diagnostics();
    const QStringList log = DiagnosticLogTexts(base("player.dbg"));
    EXPECT_FALSE(log.contains("!Stopped3")) << "the song was never stopped";
}

} // namespace
} // namespace tarnel::test
