#pragma once

#include "mix_format.h"
#include "output/render_source.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tarnel::layer {

// Renders the mix in real time on a thread of its own and discards it: the silent output, and what a device
// output falls back to when its device fails, so songs still end on time. It keeps a buffer like a device's
// and tops it up in large chunks, so it sleeps most of the time.
class RealTimePacer {
public:
    // 0.3 s held, topped up when 0.1 s is left: five wake-ups a second.
    static constexpr int64_t kBufferFrames = kMixRate * 3 / 10;
    static constexpr int64_t kLowFrames = kMixRate / 10;

    RealTimePacer() = default;
    RealTimePacer(const RealTimePacer&) = delete;
    RealTimePacer& operator=(const RealTimePacer&) = delete;
    ~RealTimePacer() { stop(); }

    void start(RenderSource& source);
    void stop();
    bool running() const { return thread_.joinable(); }
    // Throws away what is not "played" yet from device frame `from` on; the source renders it again.
    void flush(int64_t from);

private:
    void run(RenderSource& source);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool flush_ = false;
    int64_t flushFrom_ = 0;
    std::thread thread_;
};

} // namespace tarnel::layer
