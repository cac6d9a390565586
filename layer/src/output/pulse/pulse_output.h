#pragma once

#include "output/output.h"
#include "output/pulse/mainloop.h"
#include "output/real_time_pacer.h"

#include <atomic>
#include <memory>

namespace tarnel::layer::pulse {

// Playback through a PulseAudio server (also PipeWire's Pulse server) on one sink, or its default sink.
// The server asks for audio when it wants it (on PulseAudio's own thread); the mixer renders straight into
// its buffer.
class PulseOutput final : public Output {
public:
    explicit PulseOutput(std::string sink) : sink_(std::move(sink)) {}
    ~PulseOutput() override { stop(); }
    bool start(RenderSource& source, std::string& error) override;
    void stop() override;
    void flush(int64_t from) override;
    int64_t latencyFrames() const override { return latency_.load(); }
    std::string description() const override;
    bool failed() const override { return failed_.load(); }

private:
    static void OnContextState(pa_context* ctx, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    void fail();

    std::string sink_; // empty: the default sink
    RenderSource* source_ = nullptr;
    // Declared in the order they must be freed last-to-first: stream, context, loop.
    std::unique_ptr<ThreadedMainloop> loop_;
    std::unique_ptr<Context> context_;
    Stream stream_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> latency_{0};
    RealTimePacer fallback_; // keeps time after the server went away
};

} // namespace tarnel::layer::pulse
