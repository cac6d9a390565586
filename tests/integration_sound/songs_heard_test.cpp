// The real program plays a folder from its command line into a private PulseAudio server; the server's
// monitor is recorded and what a listener hears is measured: the crossfade curve, the gap between songs in
// continuous mode and the MiniDisk pause.
#include "support/audio_test_support.h"
#include "support/private_x_server.h"
#include "support/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

namespace tarnel::test {
namespace {

constexpr std::size_t kRate = test::kSinkRate;
constexpr std::size_t Frames(double ms) {
    return static_cast<std::size_t>(ms * kRate / 1000.0);
}
constexpr double Ms(std::size_t frames) {
    return static_cast<double>(frames) * 1000.0 / kRate;
}
constexpr std::size_t kNone = std::string::npos;

// The next song follows the last one within the time the program takes to start it. The sanitizers slow the
// program down two to three times; the figure that counts is the plain build's. The MiniDisk pause is 2.5 s
// from the end's post; on a machine loaded with sanitizer builds the private sound server falls behind the
// clock now and then and the recording holds up to about 150 ms less silence (with the old 40 ms buffer as
// with the present one).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kLongestGapMs = 100;
constexpr double kShortestMiniDiskPauseMs = 2300;
#else
constexpr double kLongestGapMs = 50;
constexpr double kShortestMiniDiskPauseMs = 2400;
#endif

// The old song's level x ms into a crossfade of `lengthMs` that starts fading it after `delayMs`, and the
// new song's level rising over `riseMs`: the raised cosine both ways.
double FallingLevel(double ms, double delayMs, double lengthMs) {
    const double x = std::clamp((ms - delayMs) / lengthMs, 0.0, 1.0);
    return (1.0 + std::cos(std::numbers::pi * x)) / 2.0;
}
double RisingLevel(double ms, double riseMs) {
    const double x = std::clamp(ms / riseMs, 0.0, 1.0);
    return (1.0 - std::cos(std::numbers::pi * x)) / 2.0;
}

// How far a measured level strays from a model curve when the time may slip by up to `slipMs`: zero while
// the level lies between the curve's lowest and highest value within that slip.
template <typename Curve> double Stray(double measured, double ms, double slipMs, Curve curve) {
    double low = 1;
    double high = 0;
    for (double d = -slipMs; d <= slipMs; d += 5) {
        low = std::min(low, curve(ms + d));
        high = std::max(high, curve(ms + d));
    }
    return measured < low ? low - measured : measured > high ? measured - high : 0.0;
}

// The loudest sample in each millisecond: where a tone sounds and where it is silent.
bool Sounding(const std::vector<float>& s, std::size_t frame, float threshold) {
    const std::size_t end = std::min(frame + Frames(1), s.size() / 2);
    for (std::size_t i = frame; i < end; ++i)
        if (std::abs(s[2 * i]) > threshold || std::abs(s[2 * i + 1]) > threshold)
            return true;
    return false;
}

// The longest silence within [from, to) in milliseconds.
double LongestSilenceMs(const std::vector<float>& s, std::size_t from, std::size_t to, float threshold) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t f = from; f < to; f += Frames(1)) {
        run = Sounding(s, f, threshold) ? 0 : run + Frames(1);
        longest = std::max(longest, run);
    }
    return Ms(longest);
}

// The first 20 ms window after `from` where the tone of 1 kHz is below 2 % of `full`.
std::size_t SilenceAfterFade(const std::vector<float>& s, std::size_t from, double full) {
    for (std::size_t f = from; f + Frames(20) < s.size() / 2; f += Frames(10))
        if (ToneAmplitude(s, f, Frames(20), 1000) < 0.02 * full)
            return f;
    return kNone;
}

class SongsHeard : public PulseServerSuite {
protected:
    void SetUp() override {
        PulseServerSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return QString::fromStdString(dir_.file("songs")); }
    QString base() const { return QString::fromStdString(dir_.file("party")); }

    // A sine of `hz` at half of full scale, `seconds` long, as FLAC in the song folder.
    void makeTone(const std::string& name, int hz, int seconds) {
        char graph[128];
        std::snprintf(graph, sizeof graph, "aevalsrc=0.5*sin(2*PI*%d*t):s=48000:d=%d", hz, seconds);
        ASSERT_TRUE(MakeSong(folder().toStdString() + "/" + name, graph, {"-c:a", "flac"}));
    }

    // Plays the folder with these settings for `ms` milliseconds while the monitor records, then ends the
    // program in order. Returns what was heard.
    void writeSettings(const QStringList& settingLines) {
        QFile ini(base() + ".ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("OutputDevice=pulse:testsink\r\nRandomSeek=0\r\nRepeatMode=1\r\n" +
                   settingLines.join("\r\n") + "\r\n")
                      .toUtf8());
    }

    std::vector<float> playFolder(const QStringList& settingLines, int ms) {
        writeSettings(settingLines);

        MonitorRecorder recorder(dir_);
        QProcess player;
        player.setProcessEnvironment(OffscreenEnvironment()); // with PULSE_SERVER of the test's server
        player.start(TarnelProgram(), {"--base=" + base() + ".ini", "--multiinst", folder()});
        EXPECT_TRUE(player.waitForStarted(10000)) << player.errorString().toStdString();
        QThread::msleep(static_cast<unsigned long>(ms));
        ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
        EXPECT_TRUE(player.waitForFinished(30000));
        EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
        log_ = DiagnosticLogTexts(base() + ".dbg");
        return recorder.stop();
    }

    std::string logText() const { return log_.join('\n').toStdString(); }

    TempDir dir_;
    QStringList log_;
};

TEST_F(SongsHeard, ACrossfadeOfTwoSecondsFollowsTheRaisedCosineBothWays) {
    makeTone("01 low.flac", 1000, 20);
    makeTone("02 high.flac", 2000, 20);
    // The crossfade starts between 6.15 s and 3.5 s before the first song's end.
    const std::vector<float> heard = playFolder({"CrossfadeTime=2", "EndSongMode=1"}, 20000);
    ASSERT_TRUE(log_.contains("Postprocessing song")) << logText();

    const std::size_t first = FirstSound(heard, 0.05f);
    ASSERT_NE(first, kNone) << "nothing was heard\n" << logText();
    const double full = ToneAmplitude(heard, first + Frames(1000), Frames(500), 1000);
    ASSERT_GT(full, 0.2) << "the first song plays at the volume setting's level";

    // Levels every 10 ms over 20 ms windows, relative to the first song's full level.
    struct Point {
        std::size_t frame;
        double low;
        double high;
    };
    std::vector<Point> points;
    for (std::size_t f = first; f + Frames(20) < heard.size() / 2; f += Frames(10))
        points.push_back({f, ToneAmplitude(heard, f, Frames(20), 1000) / full,
                          ToneAmplitude(heard, f, Frames(20), 2000) / full});
    const auto rising =
        std::find_if(points.begin(), points.end(), [](const Point& p) { return p.high > 0.5; });
    ASSERT_NE(rising, points.end()) << "the second song was never heard at half its level\n" << logText();

    // Where the crossfade starts is whatever time fits both curves best; a listener only hears the shapes.
    const double half = Ms(rising->frame - first);
    double bestStart = 0;
    double bestError = 1e9;
    for (double start = half - 1500; start <= half; start += 5) {
        double error = 0;
        for (const Point& p : points) {
            const double t = Ms(p.frame - first) - start;
            if (t < -500 || t > 2700)
                continue;
            error +=
                std::pow(p.low - FallingLevel(t, 200, 2000), 2) + std::pow(p.high - RisingLevel(t, 1800), 2);
        }
        if (error < bestError) {
            bestError = error;
            bestStart = start;
        }
    }

    double worstLow = 0;
    double worstHigh = 0;
    double curveError = 0;
    for (const Point& p : points) {
        const double t = Ms(p.frame - first) - bestStart;
        if (t < -500 || t > 2700)
            continue;
        // The old song falls from 1 to 0 between 10 % and 110 % of the 2 s; the new one rises over the first
        // 90 %.
        worstLow =
            std::max(worstLow, Stray(p.low, t, 50, [](double ms) { return FallingLevel(ms, 200, 2000); }));
        worstHigh =
            std::max(worstHigh, Stray(p.high, t, 50, [](double ms) { return RisingLevel(ms, 1800); }));
        curveError = std::max({curveError, std::abs(p.low - FallingLevel(t, 200, 2000)),
                               std::abs(p.high - RisingLevel(t, 1800))});
    }
    std::printf("crossfade: starts %.0f ms after the first sound; largest level error %.3f of full scale "
                "without slip, %.3f / %.3f with 50 ms slip\n",
                bestStart, curveError, worstLow, worstHigh);
    EXPECT_LE(worstLow, 0.05) << "the first song's fade-out strays from the raised cosine";
    EXPECT_LE(worstHigh, 0.05) << "the second song's fade-in strays from the raised cosine";
    EXPECT_GT(bestStart, 12000) << "the crossfade started too early";
    EXPECT_LT(bestStart, 17000) << "the crossfade started too late";
}

TEST_F(SongsHeard, BetweenSongsContinuousModeLeavesNoGapAndMiniDiskModeTwoAndAHalfSeconds) {
    makeTone("01 low.flac", 1000, 4);
    makeTone("02 high.flac", 2000, 4);
    struct Case {
        int mode;
        double minimumMs;
        double maximumMs;
    };
    for (const Case c : {Case{0, 0, kLongestGapMs}, Case{2, kShortestMiniDiskPauseMs, 2900}}) {
        SCOPED_TRACE("EndSongMode " + std::to_string(c.mode));
        const std::vector<float> heard =
            playFolder({"EndSongMode=" + QString::number(c.mode)}, c.mode == 2 ? 10500 : 7500);
        const std::size_t first = FirstSound(heard, 0.05f);
        ASSERT_NE(first, kNone) << "nothing was heard\n" << logText();
        const std::size_t second = ToneChange(heard, first, 1000, 2000);
        ASSERT_NE(second, kNone) << "the second song was never heard\n" << logText();
        const double gap = LongestSilenceMs(heard, first + Frames(500), second + Frames(100), 0.01f);
        std::printf("EndSongMode %d: %.0f ms of silence between the songs\n", c.mode, gap);
        EXPECT_GE(gap, c.minimumMs);
        EXPECT_LE(gap, c.maximumMs);
    }
}

// The largest step between neighbouring samples of channel 0 within [from, to).
double LargestStep(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double largest = 0;
    for (std::size_t f = from + 1; f < to && f < s.size() / 2; ++f)
        largest = std::max(largest, static_cast<double>(std::abs(s[2 * f] - s[2 * f - 2])));
    return largest;
}

TEST_F(SongsHeard, ContinuousModeJoinsTwoHalvesOfOneToneWithoutAStepOrSilence) {
    // One 440 Hz tone cut in two at 3 s, the halves at different sample rates.
    ASSERT_TRUE(MakeSong(folder().toStdString() + "/01 first.flac",
                         "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=3", {"-c:a", "flac"}));
    ASSERT_TRUE(MakeSong(folder().toStdString() + "/02 second.flac",
                         "aevalsrc=0.5*sin(2*PI*440*(t+3)):s=48000:d=3", {"-c:a", "flac"}));
    const std::vector<float> heard = playFolder({"EndSongMode=0"}, 9000);
    ASSERT_TRUE(log_.contains("Postprocessing song")) << logText();
    const std::size_t first = FirstSound(heard, 0.05f);
    ASSERT_NE(first, kNone) << "nothing was heard\n" << logText();
    // The first half plays from its beginning: the join lies 3 s after the first sound.
    const std::size_t join = first + Frames(3000);
    ASSERT_GT(heard.size() / 2, join + Frames(500)) << "the second half was recorded\n" << logText();
    const double silence = LongestSilenceMs(heard, join - Frames(300), join + Frames(300), 0.01f);
    // A sine of 0.5 at 440 Hz moves at most 0.029 from one sample to the next; a cut, a gap or a ramp at
    // the join moves more.
    const double usual = LargestStep(heard, first + Frames(1000), first + Frames(2000));
    const double atJoin = LargestStep(heard, join - Frames(300), join + Frames(300));
    std::printf("continuous mode: %.0f ms of silence at the join, largest step %.4f there, %.4f elsewhere\n",
                silence, atJoin, usual);
    EXPECT_EQ(silence, 0) << "silence between the halves";
    EXPECT_LT(atJoin, usual * 1.3) << "a step at the join";
    const double level = ToneAmplitude(heard, join - Frames(20), Frames(40), 440);
    EXPECT_GT(level, 0.9 * ToneAmplitude(heard, first + Frames(1000), Frames(40), 440))
        << "a dip at the join";
}

TEST_F(SongsHeard, ClosingTheWindowFadesTheSongOutOverTwoSecondsBeforeTheProgramEnds) {
    const PrivateXServer x;
    if (x.display().isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed: the window cannot be closed on an X server";
    makeTone("01 low.flac", 1000, 20);
    writeSettings({});

    MonitorRecorder recorder(dir_);
    QProcessEnvironment env = OffscreenEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLatin1(x.display()));
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(TarnelProgram(), {"--base=" + base() + ".ini", "--multiinst", folder()});
    ASSERT_TRUE(player.waitForStarted(10000)) << player.errorString().toStdString();
    ASSERT_TRUE(WaitForLogLine(base() + ".dbg", "Performing misc options", 30000));
    QThread::msleep(2500);
    // The main window is the largest window the program shows (a list popup or a question may be open too).
    QByteArray windows;
    ASSERT_TRUE(
        x.xdotool({"search", "--onlyvisible", "--pid", QString::number(player.processId())}, &windows))
        << "the program shows no window on the X server";
    quint32 window = 0;
    int largest = 0;
    QString seen;
    for (const QByteArray& line : windows.split('\n')) {
        const quint32 id = line.trimmed().toUInt();
        QByteArray geometry;
        if (id == 0 || !x.xdotool({"getwindowgeometry", "--shell", QString::number(id)}, &geometry))
            continue;
        int width = 0;
        int height = 0;
        for (const QByteArray& field : geometry.split('\n')) {
            if (field.startsWith("WIDTH="))
                width = field.mid(6).toInt();
            if (field.startsWith("HEIGHT="))
                height = field.mid(7).toInt();
        }
        seen += QString(" %1:%2x%3").arg(id).arg(width).arg(height);
        if (width * height > largest) {
            largest = width * height;
            window = id;
        }
    }
    std::printf("windows shown:%s\n", qPrintable(seen));
    ASSERT_NE(window, 0U);
    ASSERT_TRUE(x.closeWindow(window));
    // On a busy machine the X server's close request now and then never reaches the program (seen with
    // the old and the new engine alike: its other client messages arrive, that one does not); a user clicks
    // again, and so does the test. The fade is measured from what is heard, not from the first click.
    for (int i = 0; i < 3 && !WaitForLogLine(base() + ".dbg", "Killing timers and virtual window", 3000);
         ++i) {
        std::printf("the close did not arrive: sent again\n");
        ASSERT_TRUE(x.closeWindow(window));
    }
    EXPECT_TRUE(player.waitForFinished(15000)) << "the program did not end after its window closed";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAllStandardError().toStdString();
    QThread::msleep(300);
    const std::vector<float> heard = recorder.stop();
    log_ = DiagnosticLogTexts(base() + ".dbg");
    EXPECT_TRUE(log_.contains("Unloading main form finished, should now terminate (Quitting finished)"))
        << logText();

    const std::size_t first = FirstSound(heard, 0.05f);
    ASSERT_NE(first, kNone) << "nothing was heard\n" << logText();
    const double full = ToneAmplitude(heard, first + Frames(500), Frames(500), 1000);
    ASSERT_GT(full, 0.2);
    // The fade is a raised cosine over 2 s: half the level after 1 s, 85 % half a second before that, 15 %
    // half a second after, nothing after 2 s. The fade moves in steps of the shut-down loop, which a loaded
    // machine running the sanitizer build may stretch to a few per second: the levels may lag, but a cut or a
    // fade of a different length fails.
    const auto level = [&](std::size_t frame) {
        return ToneAmplitude(heard, frame, Frames(20), 1000) / full;
    };
    std::size_t half = kNone;
    for (std::size_t f = first + Frames(1000); f + Frames(20) < heard.size() / 2 && half == kNone;
         f += Frames(5))
        if (level(f) < 0.5)
            half = f;
    ASSERT_NE(half, kNone) << "the song never faded";
    ASSERT_GT(half, first + Frames(1600));
    const double before = level(half - Frames(500));
    const double after = level(half + Frames(500));
    std::printf("closing the window: levels %.2f half a second before the middle of the fade, %.2f after\n",
                before, after);
    EXPECT_GE(before, 0.774) << "fell too early: not the raised cosine";
    EXPECT_LE(before, 0.99) << "a cut, not a fade";
    EXPECT_GE(after, 0.066) << "a cut, not a fade";
    EXPECT_LE(after, 0.35);
    EXPECT_GT(level(half - Frames(1200)), 0.95) << "the fade began more than a second before its middle";
    EXPECT_LT(level(half + Frames(1500)), 0.02) << "still sounding long after the fade's end";
    const std::size_t silent = SilenceAfterFade(heard, half, full);
    ASSERT_NE(silent, kNone);
    // From the middle to the 2 % mark is 910 ms of a 2000 ms raised cosine.
    std::printf("closing the window: the song faded out over about %.0f ms\n",
                Ms(silent - half) * 2000 / 910);
}

} // namespace
} // namespace tarnel::test
