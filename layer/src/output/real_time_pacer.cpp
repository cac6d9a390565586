#include "output/real_time_pacer.h"

#include "mix_format.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace tarnel::layer {

void RealTimePacer::start(RenderSource& source) {
    stop();
    {
        const std::lock_guard lock(mutex_);
        stop_ = false;
        flush_ = false;
    }
    thread_ = std::thread([this, &source] { run(source); });
}

void RealTimePacer::stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void RealTimePacer::flush(int64_t from) {
    {
        const std::lock_guard lock(mutex_);
        flush_ = true;
        flushFrom_ = from;
    }
    wake_.notify_all();
}

void RealTimePacer::run(RenderSource& source) {
    using Clock = std::chrono::steady_clock;
    std::vector<float> chunk(static_cast<std::size_t>(kBufferFrames) * kMixChannels);
    const auto started = Clock::now();
    // Frames "played" by now: paced against the start, so the clock never drifts.
    const auto played = [&] {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count() *
               kMixRate / 1000000;
    };
    int64_t rendered = 0;
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (flush_) {
            flush_ = false;
            const int64_t keep =
                std::max<int64_t>(0, flushFrom_ - (source.renderedFrames() - (rendered - played())));
            const int64_t queued = rendered - played() - keep;
            if (queued > 0 && source.rewind(queued))
                rendered -= queued;
        }
        lock.unlock();
        // A machine that stalled longer than the buffer lost that time, as a device would.
        const int64_t now = played();
        rendered = std::max(rendered, now);
        const int64_t queued = rendered - now;
        if (const int64_t frames = std::min(kBufferFrames, kBufferFrames - queued); frames > 0) {
            source.render(chunk.data(), static_cast<std::size_t>(frames), queued);
            rendered += frames;
        }
        lock.lock();
        // Sleep until only kLowFrames are left, then top up the rest in one go.
        const int64_t wakeAt = rendered - kLowFrames;
        wake_.wait_until(lock, started + std::chrono::microseconds(wakeAt * 1000000 / kMixRate),
                         [this] { return stop_ || flush_; });
    }
}

} // namespace tarnel::layer
