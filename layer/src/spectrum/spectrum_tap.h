#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarnel::layer {

// What the mixer makes audible, kept for the spectrum analysis: the last frames of the whole mix and of
// each voice's own contribution (after its volume), mono, indexed by device frame. The output thread
// writes while the analysis is on; the player's thread reads a window that lies behind what is written
// by the output's latency. Samples are relaxed atomics, so neither side ever waits.
class SpectrumTap {
public:
    static constexpr int64_t kFrames = 32768; // 0.74 s: an analysis window plus any output latency
    static constexpr int kMix = -1;

    explicit SpectrumTap(int voices)
        : samples_(std::make_unique<std::atomic<float>[]>(kFrames * (voices + 1))) {}

    bool on() const { return on_.load(std::memory_order_relaxed); }
    void setOn(bool on) { on_.store(on, std::memory_order_relaxed); }

    // ---- output thread
    void put(int voice, int64_t frame, float value) {
        slot(voice, frame).store(value, std::memory_order_relaxed);
    }
    void add(int voice, int64_t frame, float value) {
        std::atomic<float>& s = slot(voice, frame);
        s.store(s.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
    }
    // ---- player's thread
    float get(int voice, int64_t frame) const { return slot(voice, frame).load(std::memory_order_relaxed); }

private:
    std::atomic<float>& slot(int voice, int64_t frame) const {
        return samples_[static_cast<std::size_t>((voice + 1) * kFrames + (frame & (kFrames - 1)))];
    }

    std::unique_ptr<std::atomic<float>[]> samples_;
    std::atomic<bool> on_{false};
};

} // namespace tarnel::layer
