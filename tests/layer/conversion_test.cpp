// What the conversion of a song into the mix sounds like, heard through a real PulseAudio server:
// a tone comes out as that tone and nothing else all through the song, at the mix rate or converted to it (no
// frame lost, repeated or out of order where decoded frames, reads and the ring meet), and a song whose
// format changes in the middle goes on without a gap.
#include "layer_test_support.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;

// How far [from, from + frames) of `channel` is from the best-fitting sine of `hz`: the rest (noise,
// distortion, images, clicks) in dB below the sine. Also gives the sine's amplitude.
double ResidualDb(const std::vector<float>& samples, std::size_t from, std::size_t frames, double hz,
                  int channel, double* amplitude = nullptr) {
    // Least squares on a*sin + b*cos + c.
    double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, ys = 0, yc = 0, y1 = 0;
    const double w = 2.0 * M_PI * hz / static_cast<double>(kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = std::sin(w * static_cast<double>(i));
        const double c = std::cos(w * static_cast<double>(i));
        const double y = samples[2 * (from + i) + static_cast<std::size_t>(channel)];
        ss += s * s, sc += s * c, cc += c * c, s1 += s, c1 += c;
        ys += y * s, yc += y * c, y1 += y;
    }
    const double n = static_cast<double>(frames);
    // Solve the 3x3 normal equations (Cramer's rule).
    const double det = ss * (cc * n - c1 * c1) - sc * (sc * n - c1 * s1) + s1 * (sc * c1 - cc * s1);
    const double a = (ys * (cc * n - c1 * c1) - sc * (yc * n - c1 * y1) + s1 * (yc * c1 - cc * y1)) / det;
    const double b = (ss * (yc * n - y1 * c1) - ys * (sc * n - c1 * s1) + s1 * (sc * y1 - yc * s1)) / det;
    const double d = (ss * (cc * y1 - c1 * yc) - sc * (sc * y1 - c1 * ys) + ys * (sc * c1 - cc * s1)) / det;
    double rest = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = w * static_cast<double>(i);
        const double e = samples[2 * (from + i) + static_cast<std::size_t>(channel)] -
                         (a * std::sin(t) + b * std::cos(t) + d);
        rest += e * e;
    }
    const double peak = std::hypot(a, b);
    if (amplitude != nullptr)
        *amplitude = peak;
    return 20.0 * std::log10(std::sqrt(rest / n) * std::sqrt(2.0) / std::max(peak, 1e-9));
}

// The worst residual over 100 ms windows from `from` to `to`.
double WorstResidualDb(const std::vector<float>& samples, std::size_t from, std::size_t to, double hz,
                       int channel) {
    double worst = -200;
    for (std::size_t at = from; at + Frames(100) <= to; at += Frames(100))
        worst = std::max(worst, ResidualDb(samples, at, Frames(100), hz, channel));
    return worst;
}

class Conversion : public WithPulse<::testing::Test> {
protected:
    void SetUp() override {
        if (!OnPath("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed; it makes the test songs";
        WithPulse::SetUp();
    }

    // Plays `path` to its end and returns what the sink's monitor heard.
    std::vector<float> hear(const std::string& path, std::chrono::milliseconds length) {
        MonitorRecorder recorder(dir_);
        const int32_t h = voSSLayer_LoadSongW(2, U16(path).c_str(), 0);
        EXPECT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
        EXPECT_TRUE(session_.log.waitEnd(h, length + 10s).has_value()) << "the song ends";
        voSSLayer_UnloadSong(h);
        std::this_thread::sleep_for(500ms);
        return recorder.stop();
    }

    LayerSession session_;
    TempDir dir_;
};

TEST_F(Conversion, AToneComesOutAsThatToneAllThroughTheSong) {
    // Left 1 kHz, right 15 kHz: FLAC decodes to 16-bit frames of 4096, MP3 to float frames of 1152, and the
    // reader takes other sizes again, so every way through the conversion is passed many times. The 48 kHz
    // song goes through the rate converter as well.
    const std::string tone = "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*15000*t):d=3:s=";
    struct Case {
        const char* file;
        int rate;
        std::vector<std::string> codec;
    };
    for (const Case& c : {Case{"tone.flac", 44100, {"-c:a", "flac"}},
                          Case{"tone.mp3", 44100, {"-c:a", "libmp3lame", "-b:a", "256k"}},
                          Case{"tone48k.flac", 48000, {"-c:a", "flac"}}}) {
        SCOPED_TRACE(c.file);
        const std::string path = dir_.file(c.file);
        ASSERT_TRUE(MakeSong(path, tone + std::to_string(c.rate), c.codec));
        // What the file itself holds, converted by ffmpeg: its own noise floor (MP3 is lossy).
        const std::vector<float> reference = DecodeToMixFormat(path);
        ASSERT_GT(reference.size(), Frames(2900) * 2);
        const double floor1k = WorstResidualDb(reference, Frames(200), Frames(2800), 1000, 0);
        const double floor15k = WorstResidualDb(reference, Frames(200), Frames(2800), 15000, 1);

        const std::vector<float> heard = hear(path, 3s);
        const std::size_t first = FirstSound(heard, 0.05f);
        ASSERT_NE(first, std::string::npos) << "nothing was heard";
        ASSERT_GT(heard.size(), (first + Frames(2900)) * 2);
        double amplitude = 0;
        ResidualDb(heard, first + Frames(1000), Frames(100), 1000, 0, &amplitude);
        EXPECT_NEAR(amplitude, 0.5, 0.01) << "at its level";
        ResidualDb(heard, first + Frames(1000), Frames(100), 15000, 1, &amplitude);
        EXPECT_NEAR(amplitude, 0.5, 0.015) << "at its level, also near the top of the band";
        // The sink keeps 16 bits, so about 90 dB is all a recording can show; a lost or doubled frame
        // anywhere leaves a window 40 dB or less below the tone, a coarse resampler its images near 15 kHz.
        const double allowed1k = std::max(floor1k, -84.0) + 6;
        const double allowed15k = std::max(floor15k, -84.0) + 6;
        EXPECT_LT(WorstResidualDb(heard, first + Frames(100), first + Frames(2850), 1000, 0), allowed1k)
            << "file's own floor " << floor1k << " dB";
        EXPECT_LT(WorstResidualDb(heard, first + Frames(100), first + Frames(2850), 15000, 1), allowed15k)
            << "file's own floor " << floor15k << " dB";
    }
}

TEST_F(Conversion, ASongWhoseRateChangesInTheMiddleGoesOnWithoutAGap) {
    // One MPEG audio stream: 1.5 s at 44.1 kHz, then 1.5 s at 48 kHz (two encodings one after the other).
    const std::string first = dir_.file("first.mp2");
    const std::string second = dir_.file("second.mp2");
    ASSERT_TRUE(MakeSong(first, "sine=frequency=1000:sample_rate=44100:duration=1.5",
                         {"-c:a", "mp2", "-b:a", "256k"}));
    ASSERT_TRUE(MakeSong(second, "sine=frequency=1000:sample_rate=48000:duration=1.5",
                         {"-c:a", "mp2", "-b:a", "256k"}));
    const std::string joined = dir_.file("joined.mp2");
    {
        std::ofstream out(joined, std::ios::binary);
        for (const std::string& part : {first, second})
            out << std::ifstream(part, std::ios::binary).rdbuf();
    }
    const std::vector<float> reference = DecodeToMixFormat(joined);
    ASSERT_GT(reference.size(), Frames(2900) * 2);

    const std::vector<float> heard = hear(joined, 3s);
    const std::size_t start = FirstSound(heard, 0.05f);
    ASSERT_NE(start, std::string::npos) << "nothing was heard";
    const std::size_t refStart = FirstSound(reference, 0.05f);
    // Both halves at the tone's level, and from the first sound to the end no more quiet 5 ms than the file
    // itself has where its two encodings meet.
    auto quiet = [](const std::vector<float>& s, std::size_t from, std::size_t to) {
        int windows = 0;
        for (std::size_t at = from; at + Frames(5) <= to; at += Frames(5))
            windows += Rms(s, at, Frames(5)) < 0.02 ? 1 : 0;
        return windows;
    };
    const int refQuiet = quiet(reference, refStart, refStart + Frames(2900));
    EXPECT_LE(quiet(heard, start, start + Frames(2900)), refQuiet + 1) << "the file itself: " << refQuiet;
    // The tone at one level on both sides of the change (a mono song plays at -3 dB on each side).
    const double before = ToneAmplitude(heard, start + Frames(500), Frames(500), 1000);
    const double after = ToneAmplitude(heard, start + Frames(2000), Frames(500), 1000);
    EXPECT_NEAR(before, 0.125 / std::sqrt(2.0), 0.005);
    EXPECT_NEAR(after, before, before * 0.02);
    // The sound lasts as long as the file's.
    std::size_t last = start;
    for (std::size_t i = start; i < heard.size() / 2; ++i)
        if (std::fabs(heard[2 * i]) > 0.05f)
            last = i;
    std::size_t refLast = refStart;
    for (std::size_t i = refStart; i < reference.size() / 2; ++i)
        if (std::fabs(reference[2 * i]) > 0.05f)
            refLast = i;
    EXPECT_NEAR(static_cast<double>(last - start), static_cast<double>(refLast - refStart), Frames(5))
        << "as long as ffmpeg decodes it, to 5 ms";
}

} // namespace
} // namespace tarnel::layer::test
