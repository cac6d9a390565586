#pragma once

#include "output/output.h"
#include "output/pulse/simple_stream.h"

#include <atomic>
#include <thread>

namespace tarnel::layer::pulse {

// Playback through a PulseAudio server (also PipeWire's Pulse server) on one sink, or its default sink.
class PulseOutput final : public Output {
public:
    explicit PulseOutput(std::string sink) : sink_(std::move(sink)) {}
    ~PulseOutput() override { stop(); }
    bool start(RenderSource& source, std::string& error) override;
    void stop() override;
    int64_t latencyFrames() const override { return latency_.load(); }
    std::string description() const override;
    bool failed() const override { return failed_.load(); }

private:
    void run(RenderSource& source);

    std::string sink_; // empty: the default sink
    SimpleStream stream_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> latency_{0};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

} // namespace tarnel::layer::pulse
