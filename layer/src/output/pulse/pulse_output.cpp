#include "output/pulse/pulse_output.h"

#include "mix_format.h"
#include "output/real_time_pacer.h"

#include <algorithm>
#include <chrono>
#include <pulse/error.h>
#include <thread>

namespace tarnel::layer::pulse {
namespace {

// 250 ms in the server, topped up when 125 ms have been played: a busy machine cannot run the sink dry, and
// the client wakes about eight times a second. A pause, a seek or a new song is still heard at once: the
// engine flushes the buffer and renders again from what is audible (flush()).
constexpr uint32_t kTargetMs = 250;
constexpr uint32_t kRefillMs = 125;
// How long a flush waits for the server's read position.
constexpr auto kTimingWait = std::chrono::milliseconds(200);

} // namespace

void PulseOutput::OnContextState(pa_context* ctx, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    const pa_context_state_t state = pa_context_get_state(ctx);
    if (!PA_CONTEXT_IS_GOOD(state) && !out->stopping_.load())
        out->fail();
    pa_threaded_mainloop_signal(out->loop_->get(), 0);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && !out->stopping_.load())
        out->fail();
    pa_threaded_mainloop_signal(out->loop_->get(), 0);
}

void PulseOutput::OnWrite(pa_stream* stream, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseOutput*>(self);
    int64_t latency = out->latency_.load();
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &usec, &negative) == 0)
        latency = negative != 0 ? 0 : static_cast<int64_t>(usec) * kMixRate / 1000000;
    constexpr std::size_t frameBytes = kMixChannels * sizeof(float);
    while (bytes >= frameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr)
            break;
        const std::size_t frames = std::min(size, bytes) / frameBytes;
        out->source_->render(static_cast<float*>(data), frames, latency);
        if (pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        bytes -= frames * frameBytes;
        latency += static_cast<int64_t>(frames);
    }
    out->latency_.store(latency);
}

void PulseOutput::flush(int64_t from) {
    if (failed_.load()) {
        fallback_.flush(from);
        return;
    }
    if (loop_ == nullptr || loop_->get() == nullptr)
        return;
    const MainloopLock lock(loop_->get());
    pa_stream* stream = stream_.get();
    if (stream == nullptr || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    // Fresh figures from the server (one round trip): where it reads the stream now.
    const Operation update(pa_stream_update_timing_info(
        stream,
        [](pa_stream*, int, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        loop_->get()));
    // A server that does not answer holds nobody up: the change is then heard after the buffer.
    const auto deadline = std::chrono::steady_clock::now() + kTimingWait;
    while (update.running() && std::chrono::steady_clock::now() < deadline) {
        pa_threaded_mainloop_unlock(loop_->get());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        pa_threaded_mainloop_lock(loop_->get());
    }
    if (update.running()) {
        update.cancel();
        return;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0)
        return;
    constexpr int64_t frameBytes = kMixChannels * sizeof(float);
    // What the sink itself holds plays out: only the stream's buffer can be thrown away.
    const int64_t buffered = std::max<int64_t>(0, (timing->write_index - timing->read_index) / frameBytes);
    const int64_t inSink = static_cast<int64_t>(timing->sink_usec) * kMixRate / 1000000;
    const int64_t latency = buffered + inSink;
    const int64_t rendered = source_->renderedFrames();
    const int64_t kept = rendered - buffered;
    // The write callback cannot run while the lock is held.
    from = std::max(from, kept);
    // What comes after `from` is written over: the server rewinds what it had taken from it.
    const int64_t discard = rendered - from;
    if (discard <= 0 || !source_->rewind(discard))
        return;
    int64_t offset = -discard * frameBytes;
    int64_t left = discard;
    while (left > 0) {
        void* data = nullptr;
        auto size = static_cast<std::size_t>(left * frameBytes);
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr)
            break;
        const auto frames = std::min<int64_t>(static_cast<int64_t>(size) / frameBytes, left);
        source_->render(static_cast<float*>(data), static_cast<std::size_t>(frames), latency - left);
        if (pa_stream_write(stream, data, static_cast<std::size_t>(frames * frameBytes), nullptr, offset,
                            PA_SEEK_RELATIVE) < 0)
            break;
        offset = 0;
        left -= frames;
    }
}

void PulseOutput::fail() {
    // Called on PulseAudio's thread: the server went away. Keep the songs running in real time so that they
    // still end and the player can move on (and reopen the sound system).
    if (failed_.exchange(true))
        return;
    fallback_.start(*source_);
    source_->outputFailed();
}

bool PulseOutput::start(RenderSource& source, std::string& error) {
    source_ = &source;
    loop_ = std::make_unique<ThreadedMainloop>();
    if (!loop_->start()) {
        error = "PulseAudio: cannot start a main loop";
        return false;
    }
    const MainloopLock lock(loop_->get());
    context_ = std::make_unique<Context>(loop_->get(), "Tarnel");
    pa_context* ctx = context_->get();
    if (ctx == nullptr) {
        error = "PulseAudio: out of memory";
        return false;
    }
    pa_context_set_state_callback(ctx, &PulseOutput::OnContextState, this);
    if (pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = std::string("PulseAudio: ") + pa_strerror(pa_context_errno(ctx));
        return false;
    }
    while (pa_context_get_state(ctx) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(pa_context_get_state(ctx)))
        pa_threaded_mainloop_wait(loop_->get());
    if (pa_context_get_state(ctx) != PA_CONTEXT_READY) {
        error = std::string("PulseAudio: ") + pa_strerror(pa_context_errno(ctx));
        return false;
    }

    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kMixRate;
    spec.channels = kMixChannels;
    if (!stream_.create(ctx, "Music", spec)) {
        error = std::string("PulseAudio: ") + pa_strerror(pa_context_errno(ctx));
        return false;
    }
    const uint32_t bytesPerMs = static_cast<uint32_t>(pa_bytes_per_second(&spec) / 1000);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = bytesPerMs * kTargetMs;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = bytesPerMs * kRefillMs;
    attr.fragsize = static_cast<uint32_t>(-1);
    pa_stream_set_state_callback(stream_.get(), &PulseOutput::OnStreamState, this);
    pa_stream_set_write_callback(stream_.get(), &PulseOutput::OnWrite, this);
    // Asking for a latency makes the sink run at it from the first moment, also a sink that was idle.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    latency_.store(MsToFrames(kTargetMs));
    if (pa_stream_connect_playback(stream_.get(), sink_.empty() ? nullptr : sink_.c_str(), &attr, flags,
                                   nullptr, nullptr) < 0) {
        error = std::string("PulseAudio: ") + pa_strerror(pa_context_errno(ctx));
        return false;
    }
    while (pa_stream_get_state(stream_.get()) != PA_STREAM_READY &&
           PA_STREAM_IS_GOOD(pa_stream_get_state(stream_.get())))
        pa_threaded_mainloop_wait(loop_->get());
    if (pa_stream_get_state(stream_.get()) != PA_STREAM_READY) {
        error = std::string("PulseAudio: ") + pa_strerror(pa_context_errno(ctx));
        return false;
    }
    return true;
}

void PulseOutput::stop() {
    stopping_.store(true);
    if (loop_ != nullptr && loop_->get() != nullptr) {
        const MainloopLock lock(loop_->get());
        stream_.reset();
        if (context_ != nullptr && context_->get() != nullptr)
            pa_context_set_state_callback(context_->get(), nullptr, nullptr);
        context_.reset();
    }
    // Stopping the loop joins PulseAudio's thread: no callback runs after this.
    loop_.reset();
    fallback_.stop();
}

std::string PulseOutput::description() const {
    return sink_.empty() ? "PulseAudio (default sink)" : "PulseAudio (sink " + sink_ + ")";
}

} // namespace tarnel::layer::pulse
