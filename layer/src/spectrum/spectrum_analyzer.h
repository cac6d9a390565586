#pragma once

#include "spectrum/spectrum_tap.h"

#include <vector>

extern "C" {
#include <libavutil/tx.h>
}

namespace tarnel::layer {

// Turns the last 8192 audible frames (170 ms) into 32 band levels 0..1: logarithmically spaced bands from
// 40 Hz to 16 kHz, each the strongest component within it, so that a full-scale sine reads 1.
class SpectrumAnalyzer {
public:
    static constexpr int kBands = 32;
    static constexpr int kWindow = 8192;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Analyses the window of `voice` (SpectrumTap::kMix for the mix) that ends at device frame `end`.
    bool analyse(const SpectrumTap& tap, int voice, int64_t end, float* bands, int count);

private:
    AVTXContext* tx_ = nullptr;
    av_tx_fn fft_ = nullptr;
    std::vector<float> window_; // Hann weights
    std::vector<float> in_;
    std::vector<AVComplexFloat> out_;
    std::vector<int> edges_; // first FFT bin of each band, and one past the last band
};

} // namespace tarnel::layer
