/*
 * Turns a stretch of tapped audio into per-band levels. The constructor prepares a real FFT plan,
 * Hann weights and band edges once. analyse() then fills the input from the tap, transforms it and
 * takes each band's strongest bin, scaled to 0..1. When the plan cannot be created, tx_ stays null
 * and every analyse() call returns false without touching `bands`.
 */
#include "spectrum/spectrum_analyzer.h"

#include "mix_format.h"

#include <algorithm>
#include <cmath>

namespace tarnel::layer {
namespace {

constexpr double kLowHz = 40.0;
constexpr double kHighHz = 16000.0;

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer()
    : window_(kWindow), in_(kWindow), out_(kWindow / 2 + 1), edges_(kBands + 1) {
    const float scale = 1.0f;
    if (av_tx_init(&tx_, &fft_, AV_TX_FLOAT_RDFT, 0, kWindow, &scale, AV_TX_UNALIGNED) < 0)
        tx_ = nullptr;
    for (int i = 0; i < kWindow; ++i)
        window_[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kWindow));
    const double binHz = static_cast<double>(kMixRate) / kWindow;
    for (int b = 0; b <= kBands; ++b) {
        // Edges grow geometrically from 40 Hz to 16 kHz; edge 16 of 32 lies at 40 × 400^0.5 = 800
        // Hz, then becomes the first bin at or above that frequency.
        const double hz = kLowHz * std::pow(kHighHz / kLowHz, static_cast<double>(b) / kBands);
        // A bin belongs to the band its centre frequency lies in.
        edges_[static_cast<std::size_t>(b)] = static_cast<int>(std::ceil(hz / binHz));
    }
    // Every band holds at least one bin of its own.
    for (int b = 1; b <= kBands; ++b)
        edges_[static_cast<std::size_t>(b)] =
            std::max(edges_[static_cast<std::size_t>(b)], edges_[static_cast<std::size_t>(b - 1)] + 1);
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
    av_tx_uninit(&tx_);
}

bool SpectrumAnalyzer::analyse(const SpectrumTap& tap, int voice, int64_t end, float* bands, int count) {
    if (tx_ == nullptr || bands == nullptr || count <= 0)
        return false;
    const int64_t start = end - kWindow;
    for (int i = 0; i < kWindow; ++i) {
        const int64_t frame = start + i;
        // Frames before device frame 0 read as silence, so a window that starts before the output
        // began is zero-padded on the left.
        in_[static_cast<std::size_t>(i)] =
            frame < 0 ? 0.0f : tap.get(voice, frame) * window_[static_cast<std::size_t>(i)];
    }
    fft_(tx_, out_.data(), in_.data(), sizeof(float));
    // A sine of amplitude A under a Hann window peaks at A * N / 4.
    const float norm = 4.0f / kWindow;
    for (int b = 0; b < count; ++b) {
        // Slots past the 32 bands are set to 0, so a caller asking for more bands still gets
        // defined values.
        if (b >= kBands) {
            bands[b] = 0.0f;
            continue;
        }
        float peak = 0.0f;
        for (int k = edges_[static_cast<std::size_t>(b)]; k < edges_[static_cast<std::size_t>(b + 1)]; ++k) {
            const AVComplexFloat c = out_[static_cast<std::size_t>(k)];
            peak = std::max(peak, std::sqrt(c.re * c.re + c.im * c.im));
        }
        bands[b] = std::clamp(peak * norm, 0.0f, 1.0f);
    }
    return true;
}

} // namespace tarnel::layer
