#pragma once

#include "output/alsa/pcm.h"
#include "output/output.h"
#include "output/real_time_pacer.h"

#include <atomic>
#include <thread>
#include <vector>

namespace tarnel::layer::alsa {

// An eventfd that closes itself: wakes the output thread out of its poll.
class WakeFd {
public:
    WakeFd();
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;
    ~WakeFd();
    int get() const { return fd_; }
    void wake() const;
    void clear() const;

private:
    int fd_ = -1;
};

// Playback through an ALSA PCM ("default", or a card through the plug layer). The device holds 250 ms and
// is topped up when half of it has played; the thread sleeps in poll() in between. A flush rewinds the device
// to just after what it plays now, or stops and restarts one that cannot rewind.
class AlsaOutput final : public Output {
public:
    explicit AlsaOutput(std::string pcm) : name_(std::move(pcm)) {}
    ~AlsaOutput() override { stop(); }
    bool start(RenderSource& source, std::string& error) override;
    void stop() override;
    void flush(int64_t from) override;
    int64_t latencyFrames() const override { return latency_.load(); }
    std::string description() const override { return "ALSA (" + name_ + ")"; }
    bool failed() const override { return failed_.load(); }

private:
    void run(RenderSource& source);
    // Renders and writes what the device has room for; false when the device failed.
    bool topUp(RenderSource& source, bool now);
    void applyFlush(RenderSource& source);

    std::string name_;
    Pcm pcm_;
    bool floatSamples_ = true;
    bool canRewind_ = true; // the device takes back what it holds (else it is stopped and started again)
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t refillFrames_ = 0;
    std::vector<float> mix_;
    std::vector<int16_t> samples_;
    WakeFd wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> flush_{false};
    std::atomic<int64_t> flushFrom_{0};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> latency_{0};
    std::thread thread_;
    RealTimePacer fallback_; // keeps time after the device went away
};

} // namespace tarnel::layer::alsa
