// The engine playing through ALSA without sound hardware: an ALSA configuration of the test's own whose
// default device is a `type file` PCM. It writes what the engine hands it to a file and passes it on to the
// PulseAudio plugin, which plays into a private server's null sink and so keeps real time, as a sound card
// does.
#include "layer_test_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;
using tarnel::test::FirstSound;
using tarnel::test::MakeSong;
using tarnel::test::OnPath;
using tarnel::test::PulseServer;
using tarnel::test::Rms;
using tarnel::test::TempDir;
using tarnel::test::ToneAmplitude;
using tarnel::test::U16;
using tarnel::test::U8;

constexpr std::size_t Frames(double ms) {
    return static_cast<std::size_t>(ms * tarnel::test::kSinkRate / 1000.0);
}

// Voluntary context switches of this process's threads named `name`: how often they went to sleep.
long long WakeUpsOf(const std::string& name) {
    long long sum = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name)
            continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                sum += std::stoll(line.substr(24));
    }
    return sum;
}

// The file as the engine wrote it: float samples, or 16-bit ones where the device took no float.
std::vector<float> ReadPcm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    bool plausible = true;
    for (const float s : samples)
        plausible = plausible && std::isfinite(s) && std::abs(s) <= 1.0f;
    if (plausible)
        return samples;
    samples.assign(bytes.size() / 2, 0.0f);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        int16_t v = 0;
        std::memcpy(&v, bytes.data() + 2 * i, 2);
        samples[i] = static_cast<float>(v) / 32768.0f;
    }
    return samples;
}

// The default ALSA device of this process while it lives: a file PCM in front of the PulseAudio plugin, which
// plays into a private server's null sink.
class FilePcm {
public:
    FilePcm() {
        if (!server_.start(error_))
            return;
        std::ofstream conf(dir_.file("asound.conf"));
        conf << "pcm.!default {\n  type file\n  slave.pcm \"paced\"\n  file \"" << written()
             << "\"\n  format \"raw\"\n}\npcm.paced {\n  type pulse\n}\nctl.!default {\n  type pulse\n}\n";
        conf.close();
        // Read when the engine opens ALSA.
        setenv("ALSA_CONFIG_PATH", dir_.file("asound.conf").c_str(), 1);
        ready_ = true;
    }
    ~FilePcm() { unsetenv("ALSA_CONFIG_PATH"); }
    FilePcm(const FilePcm&) = delete;
    FilePcm& operator=(const FilePcm&) = delete;
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    const TempDir& dir() const { return dir_; }
    // Everything the engine wrote to the device.
    std::string written() const { return dir_.file("written.raw"); }

private:
    PulseServer server_;
    TempDir dir_;
    std::string error_;
    bool ready_ = false;
};

TEST(AlsaPlayback, ThroughAFilePcmTheToneIsWrittenWholeInRealTimeWithFewWakeUps) {
    if (!OnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed; it makes the test song";
    FilePcm pcm;
    if (!pcm.ready())
        GTEST_SKIP() << "no PulseAudio server for the test: " << pcm.error();
    const TempDir& dir = pcm.dir();
    const std::string written = pcm.written();
    const std::string path = dir.file("tone.wav");
    ASSERT_TRUE(MakeSong(path, "sine=frequency=440:sample_rate=44100:duration=2", {"-c:a", "pcm_s16le"}));

    int64_t playedMs = 0;
    long long wakeUps = 0;
    {
        LayerSession session;
        const int device = voSSLayer_GetDeviceFromSSLIDW(u"alsa:default");
        ASSERT_GE(device, 0) << "the file PCM is the default ALSA device";
        ASSERT_NE(voSSLayer_Init(device, &session.log.host, 0, 0), 0);
        EXPECT_NE(U8(voSSLayer_GetInfoStringW(5)).find("ALSA"), std::string::npos);
        const int32_t h = voSSLayer_LoadSongW(2, U16(path).c_str(), 0);
        ASSERT_NE(h, 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
        std::this_thread::sleep_for(500ms);
        const long long before = WakeUpsOf("tarnel-alsa");
        std::this_thread::sleep_for(1000ms);
        wakeUps = WakeUpsOf("tarnel-alsa") - before;
        ASSERT_TRUE(session.log.waitEnd(h, 10s).has_value());
        playedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        std::this_thread::sleep_for(400ms); // the buffer plays out
        voSSLayer_Close(0);
    }

    std::printf(
        "ALSA through a file PCM: the end posted after %lld ms, %lld wake-ups of the output thread in "
        "a second of playback\n",
        static_cast<long long>(playedMs), wakeUps);
    // Real time, not as fast as the machine can render: the device paces the output.
    EXPECT_GT(playedMs, 1700);
    // Topped up when half of its quarter of a second has played: about eight times a second, never polling.
    EXPECT_GT(wakeUps, 0);
    EXPECT_LT(wakeUps, 40);

    const std::vector<float> heard = ReadPcm(written);
    const std::size_t first = FirstSound(heard, 0.05f);
    ASSERT_NE(first, std::string::npos) << "nothing was written to the file";
    std::size_t end = heard.size() / 2;
    while (end > first && Rms(heard, end - Frames(10), Frames(10)) < 0.01)
        end -= Frames(1);
    const double lengthMs = static_cast<double>(end - first) * 1000.0 / tarnel::test::kSinkRate;
    EXPECT_NEAR(lengthMs, 2000, 30) << "the whole tone, once";
    const std::vector<float> original = tarnel::test::DecodeToMixFormat(path);
    const double full = ToneAmplitude(original, Frames(500), Frames(500), 440);
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(ToneAmplitude(heard, first + Frames(500), Frames(500), 440), full, 0.05 * full)
        << "at full volume";
    std::size_t silent = 0;
    for (std::size_t at = first; at + Frames(10) <= end; at += Frames(10))
        silent += Rms(heard, at, Frames(10)) < 0.01 ? 1 : 0;
    EXPECT_EQ(silent, 0U) << "no gap inside the tone";
}

// A stretch of the written file in which every frame follows the one before it in the song.
struct Stretch {
    std::size_t first = 0; // written frames [first, last]
    std::size_t last = 0;
    // Song frame (at the mix rate) minus written frame, over the stretch's first and last 50 ms.
    double startOffset = 0;
    double endOffset = 0;
    double songFrameAtStart() const { return static_cast<double>(first) + startOffset; }
    double songFrameAtEnd() const { return static_cast<double>(last) + endOffset; }
};

// The song's right channel rises evenly with its time, so every written frame tells where in the song it came
// from (`perFrame`: the rise per frame at full volume; the resampler adds a jitter of about a frame). Frames
// inside a ramp (their song frame jumps by hundreds), silent frames and the song's first frames tell nothing;
// the rest fall into stretches of one offset each.
std::vector<Stretch> SongStretches(const std::vector<float>& heard, double perFrame) {
    const std::size_t frames = heard.size() / 2;
    const auto offset = [&](std::size_t i) {
        return static_cast<double>(heard[2 * i + 1]) / perFrame - static_cast<double>(i);
    };
    const auto mean = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += offset(i);
        return sum / static_cast<double>(to - from);
    };
    std::vector<Stretch> stretches;
    std::size_t start = 0;
    bool open = false;
    for (std::size_t i = 0; i <= frames; ++i) {
        const bool usable = i < frames && heard[2 * i + 1] > 0.02f;
        const bool continues = open && usable && std::abs(offset(i) - offset(i - 1)) < 8;
        if (open && !continues) {
            if (i - start >= Frames(100))
                stretches.push_back({start, i - 1, mean(start, start + Frames(50)), mean(i - Frames(50), i)});
            open = false;
        }
        if (usable && !open) {
            open = true;
            start = i;
        }
    }
    return stretches;
}

std::size_t ZeroFrames(const std::vector<float>& heard, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t i = from; i < to; ++i)
        n += heard[2 * i] == 0.0f && heard[2 * i + 1] == 0.0f ? 1 : 0;
    return n;
}

TEST(AlsaPlayback, PauseResumeAndSeekThrowAwayWhatTheDeviceHoldsAndGoOnFromTheRightFrame) {
    if (!OnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed; it makes the test song";
    FilePcm pcm;
    if (!pcm.ready())
        GTEST_SKIP() << "no PulseAudio server for the test: " << pcm.error();
    // A tone on the left; on the right a level that rises evenly from 0 to 0.9 over the song's 6 s.
    const std::string path = pcm.dir().file("rising.wav");
    ASSERT_TRUE(MakeSong(path, "aevalsrc=0.4*sin(2*PI*440*t)|0.15*t:s=44100:d=6", {"-c:a", "pcm_f32le"}));
    constexpr double kPerFrame = 0.15 / tarnel::test::kSinkRate;
    constexpr int kSeekTo = 4500;

    std::chrono::milliseconds paused{0};
    {
        LayerSession session;
        const int device = voSSLayer_GetDeviceFromSSLIDW(u"alsa:default");
        ASSERT_GE(device, 0);
        ASSERT_NE(voSSLayer_Init(device, &session.log.host, 0, 0), 0);
        const int32_t h = voSSLayer_LoadSongW(2, U16(path).c_str(), 0);
        ASSERT_NE(h, 0);
        ASSERT_NE(voSSLayer_LoadSongPlay(h, 255, 0, 0, 0), 0);
        const auto reach = [&](int32_t ms) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (voSSLayer_GetPosition(h) < ms && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            return voSSLayer_GetPosition(h) >= ms;
        };
        ASSERT_TRUE(reach(1500));
        const auto pausedAt = std::chrono::steady_clock::now();
        voSSLayer_SetPause(h, 1);
        std::this_thread::sleep_for(700ms);
        voSSLayer_SetPause(h, 0);
        paused = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       pausedAt);
        ASSERT_TRUE(reach(2500));
        ASSERT_NE(voSSLayer_SeekSong(h, kSeekTo), 0);
        ASSERT_TRUE(session.log.waitEnd(h, 10s).has_value());
        std::this_thread::sleep_for(400ms); // the buffer plays out
        voSSLayer_Close(0);
    }

    const std::vector<float> heard = ReadPcm(pcm.written());
    const std::vector<Stretch> stretches = SongStretches(heard, kPerFrame);
    std::string found;
    for (const Stretch& s : stretches)
        found += " [" + std::to_string(s.first) + ", " + std::to_string(s.last) + "]: song frames " +
                 std::to_string(std::lround(s.songFrameAtStart())) + " to " +
                 std::to_string(std::lround(s.songFrameAtEnd()));
    // Before the pause, between the pause and the seek, after the seek: a stretch more means a part was
    // written twice or left out.
    ASSERT_EQ(stretches.size(), 3U) << "written:" << found;
    const Stretch& before = stretches[0];
    const Stretch& resumed = stretches[1];
    const Stretch& sought = stretches[2];

    // The pause: a ramp down, silence, a ramp up, and the song goes on from the frame after the last one of
    // the ramp down. Every frame of the ramps took one frame from the song. The PulseAudio plugin behind the
    // file takes back nothing it has passed on, so after a flush the device takes in less for as long as what
    // was written over: the silence in the file can be that much (up to 250 ms) shorter than the pause.
    const std::size_t silent = ZeroFrames(heard, before.last + 1, resumed.first);
    const std::size_t ramps = resumed.first - before.last - 1 - silent;
    const double silentMs = static_cast<double>(silent) * 1000.0 / tarnel::test::kSinkRate;
    EXPECT_LE(silentMs, static_cast<double>(paused.count()) + 200) << "no silence beyond the pause";
    EXPECT_GE(silentMs, static_cast<double>(paused.count()) - 350) << "silence while paused";
    EXPECT_LE(ramps, Frames(11)) << "two 5 ms ramps";
    const double songFramesBetween = resumed.songFrameAtStart() - before.songFrameAtEnd();
    EXPECT_NEAR(songFramesBetween, static_cast<double>(ramps + 2), 3)
        << "nothing of the song written twice or left out across the pause (" << ramps << " ramp frames)";

    // The seek: the old place ramps down to (nearly) nothing, the new place ramps up from its first frame.
    EXPECT_LE(sought.first - resumed.last - 1, Frames(11)) << "no more than the two ramps between the places";
    std::size_t quietest = resumed.last + 1;
    for (std::size_t i = quietest; i < sought.first; ++i)
        if (std::abs(heard[2 * i + 1]) < std::abs(heard[2 * quietest + 1]))
            quietest = i;
    const double rampUp = static_cast<double>(sought.first - quietest - 1);
    EXPECT_NEAR(sought.songFrameAtStart() - rampUp, Frames(kSeekTo), Frames(1))
        << "the new place from the frame sought";
    EXPECT_NEAR(sought.songFrameAtEnd(), Frames(6000), Frames(20)) << "on to the song's end";
}

} // namespace
} // namespace tarnel::layer::test
