// The spectrum analysis of what is audible: 32 bands from 40 Hz to 16 kHz, of the mix or of one song.
#include "layer_test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace tarnel::layer::test {
namespace {

using namespace std::chrono_literals;

// The band a frequency falls in: 32 bands spaced evenly on a logarithmic scale from 40 Hz to 16 kHz.
int BandOf(double hz) {
    return static_cast<int>(std::floor(32.0 * std::log(hz / 40.0) / std::log(16000.0 / 40.0)));
}

class Spectrum : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed; it makes the test songs";
        ASSERT_NE(voSSLayer_Init(session_.deviceOfKind(VOSSLAYER_DEVICE_SILENT), &session_.log.host, 0, 0),
                  0);
    }
    int32_t play(const std::string& name, const std::string& source, int volume) {
        const std::string path = dir_.file(name);
        if (!MakeSong(path, source, {"-c:a", "pcm_f32le"}))
            return 0;
        const int32_t h = voSSLayer_LoadSongW(2, U16(path).c_str(), 0);
        return h != 0 && voSSLayer_LoadSongPlay(h, volume, 0, 0, 0) != 0 ? h : 0;
    }
    static std::vector<float> Bands(int32_t handle) {
        std::vector<float> bands(32, -1.0f);
        EXPECT_NE(voSSLayer_GetSpectrum(bands.data(), 32, handle, 0), 0);
        return bands;
    }

    LayerSession session_;
    TempDir dir_;
};

TEST_F(Spectrum, ToneLandsInItsBandAndSilenceReadsNothing) {
    EXPECT_NE(voSSLayer_CanUseItem(4), 0);
    std::vector<float> bands(32, -1.0f);
    EXPECT_EQ(voSSLayer_GetSpectrum(bands.data(), 32, 0, 0), 0) << "off until switched on";
    EXPECT_EQ(bands, std::vector<float>(32, 0.0f));

    voSSLayer_SetSpectrum(1);
    std::this_thread::sleep_for(300ms);
    for (const float b : Bands(0))
        EXPECT_LT(b, 0.001f) << "nothing plays";

    // A 1 kHz sine at half scale, and a 100 Hz one at a quarter beside it.
    const int32_t tone = play("tone.wav", "sine=frequency=1000:sample_rate=48000:duration=3", 128);
    const int32_t bass = play("bass.wav", "sine=frequency=100:sample_rate=48000:duration=3", 64);
    ASSERT_NE(tone, 0);
    ASSERT_NE(bass, 0);
    std::this_thread::sleep_for(500ms);
    const std::vector<float> mix = Bands(0);
    // ffmpeg's sine has amplitude 1/8 and reaches both channels at -3 dB; the volume halves it (128/255).
    const double expected = 0.125 * M_SQRT1_2 * 128 / 255;
    const int band = BandOf(1000);
    EXPECT_NEAR(mix[static_cast<std::size_t>(band)], expected, expected * 0.2);
    EXPECT_NEAR(mix[static_cast<std::size_t>(BandOf(100))], expected / 2, expected * 0.1);
    for (int b = 0; b < 32; ++b)
        if (std::abs(b - band) > 1 && std::abs(b - BandOf(100)) > 1) {
            EXPECT_LT(mix[static_cast<std::size_t>(b)], expected * 0.05) << "band " << b;
        }

    // One song's own spectrum leaves the other out.
    const std::vector<float> own = Bands(tone);
    EXPECT_NEAR(own[static_cast<std::size_t>(band)], expected, expected * 0.2);
    EXPECT_LT(own[static_cast<std::size_t>(BandOf(100))], expected * 0.05);

    // A paused song falls silent.
    voSSLayer_SetPause(tone, 1);
    voSSLayer_SetPause(bass, 1);
    std::this_thread::sleep_for(400ms);
    for (const float b : Bands(0))
        EXPECT_LT(b, 0.001f);
    voSSLayer_SetSpectrum(0);
    EXPECT_EQ(voSSLayer_GetSpectrum(bands.data(), 32, 0, 0), 0);
    EXPECT_EQ(voSSLayer_GetSpectrum(nullptr, 32, 0, 0), 0);
}

} // namespace
} // namespace tarnel::layer::test
