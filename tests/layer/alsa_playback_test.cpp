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
    return static_cast<std::size_t>(ms * 48.0);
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

TEST(AlsaPlayback, ThroughAFilePcmTheToneIsWrittenWholeInRealTimeWithFewWakeUps) {
    if (!OnPath("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed; it makes the test song";
    PulseServer server;
    std::string error;
    if (!server.start(error))
        GTEST_SKIP() << "no PulseAudio server for the test: " << error;
    TempDir dir;
    const std::string written = dir.file("written.raw");
    {
        std::ofstream conf(dir.file("asound.conf"));
        conf << "pcm.!default {\n  type file\n  slave.pcm \"paced\"\n  file \"" << written
             << "\"\n  format \"raw\"\n}\npcm.paced {\n  type pulse\n}\nctl.!default {\n  type pulse\n}\n";
    }
    // Read when the engine first opens ALSA: this test runs in a process of its own.
    setenv("ALSA_CONFIG_PATH", dir.file("asound.conf").c_str(), 1);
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
    unsetenv("ALSA_CONFIG_PATH");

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
    const double lengthMs = static_cast<double>(end - first) / 48.0;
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

} // namespace
} // namespace tarnel::layer::test
