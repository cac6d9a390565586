#pragma once

#include "output/alsa/pcm.h"
#include "output/output.h"

#include <atomic>
#include <thread>

namespace tarnel::layer::alsa {

// Playback through an ALSA PCM ("default", or a card through the plug layer).
class AlsaOutput final : public Output {
public:
    explicit AlsaOutput(std::string pcm) : name_(std::move(pcm)) {}
    ~AlsaOutput() override { stop(); }
    bool start(RenderSource& source, std::string& error) override;
    void stop() override;
    int64_t latencyFrames() const override { return latency_.load(); }
    std::string description() const override { return "ALSA (" + name_ + ")"; }
    bool failed() const override { return failed_.load(); }

private:
    void run(RenderSource& source);

    std::string name_;
    Pcm pcm_;
    bool floatSamples_ = true;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> latency_{0};
    std::thread thread_;
};

} // namespace tarnel::layer::alsa
