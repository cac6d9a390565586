#include "output/alsa/alsa_output.h"

#include "mix_format.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace tarnel::layer::alsa {
namespace {

constexpr unsigned kLatencyUs = 250000;
// What a flush leaves in front of the device's read position: the device plays on while the mix is rendered
// again and written, and must not catch up with it.
constexpr int64_t kRewindGuardFrames = kMixRate / 100; // 10 ms

} // namespace

WakeFd::WakeFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd() {
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeFd::wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeFd::clear() const {
    uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
}

bool AlsaOutput::start(RenderSource& source, std::string& error) {
    if (wake_.get() < 0) {
        error = "ALSA " + name_ + ": no eventfd";
        return false;
    }
    int rc = pcm_.open(name_.c_str(), SND_PCM_NONBLOCK);
    if (rc < 0) {
        error = "ALSA " + name_ + ": " + snd_strerror(rc);
        return false;
    }
    rc = snd_pcm_set_params(pcm_.get(), SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, kMixChannels,
                            kMixRate, 1, kLatencyUs);
    if (rc < 0) {
        // Some devices take no float even through the plug layer.
        floatSamples_ = false;
        rc = snd_pcm_set_params(pcm_.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                kMixChannels, kMixRate, 1, kLatencyUs);
    }
    snd_pcm_uframes_t period = 0;
    if (rc >= 0)
        rc = snd_pcm_get_params(pcm_.get(), &bufferFrames_, &period);
    if (rc < 0) {
        error = "ALSA " + name_ + ": " + snd_strerror(rc);
        return false;
    }
    // A plugin that hands the audio to a sound server (PulseAudio, PipeWire) moves its write position back on
    // a rewind but cannot take back what it has sent; a card, dmix and the other plugins rewind for real.
    canRewind_ = snd_pcm_type(pcm_.get()) != SND_PCM_TYPE_IOPLUG;
    // Wake when half the buffer has played, then fill it again in one go.
    refillFrames_ = std::max(period, bufferFrames_ / 2);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm_.get(), sw) == 0 &&
        snd_pcm_sw_params_set_avail_min(pcm_.get(), sw, refillFrames_) == 0)
        snd_pcm_sw_params(pcm_.get(), sw);
    mix_.assign(bufferFrames_ * kMixChannels, 0.0f);
    samples_.assign(floatSamples_ ? 0 : mix_.size(), 0);
    latency_.store(static_cast<int64_t>(bufferFrames_));
    stop_.store(false);
    thread_ = std::thread([this, &source] { run(source); });
    return true;
}

void AlsaOutput::stop() {
    stop_.store(true);
    wake_.wake();
    if (thread_.joinable())
        thread_.join();
    fallback_.stop();
    if (pcm_.get() != nullptr)
        snd_pcm_drop(pcm_.get());
}

void AlsaOutput::flush(int64_t from) {
    if (failed_.load()) {
        fallback_.flush(from);
        return;
    }
    flushFrom_.store(from);
    flush_.store(true);
    wake_.wake();
}

void AlsaOutput::applyFlush(RenderSource& source) {
    snd_pcm_t* pcm = pcm_.get();
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) != 0 || delay <= 0)
        return;
    const int64_t rendered = source.renderedFrames();
    const int64_t audible = rendered - delay;
    const int64_t from = flushFrom_.load();
    if (canRewind_) {
        // The device keeps running: what it has not played yet is written over, from a little after what it
        // plays now (and never before `from`, the end of a song).
        const int64_t keep = std::max(from, audible + kRewindGuardFrames);
        const snd_pcm_sframes_t rewindable = snd_pcm_rewindable(pcm);
        const int64_t discard =
            std::min<int64_t>(rendered - keep, std::max<snd_pcm_sframes_t>(rewindable, 0));
        if (discard <= 0)
            return;
        const snd_pcm_sframes_t back = snd_pcm_rewind(pcm, static_cast<snd_pcm_uframes_t>(discard));
        if (back > 0 && !source.rewind(back))
            snd_pcm_forward(pcm, static_cast<snd_pcm_uframes_t>(back)); // the audio is still there
        return;
    }
    // A sound server's plugin has passed on what it was given and cannot take it back: stop the device and
    // start it again from the audible frame. Audio up to `from` (the end of a song) must stay, so then the
    // change is heard after the buffer.
    if (from <= audible && source.rewind(delay)) {
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
    }
}

bool AlsaOutput::topUp(RenderSource& source, bool now) {
    snd_pcm_t* pcm = pcm_.get();
    snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    if (avail < 0) {
        // Ran dry (or was suspended): start again with a full buffer.
        if (snd_pcm_recover(pcm, static_cast<int>(avail), 1) < 0)
            return false;
        avail = snd_pcm_avail_update(pcm);
        if (avail < 0)
            return false;
    }
    const auto room = std::min(static_cast<snd_pcm_uframes_t>(avail), bufferFrames_);
    if (!now && room < refillFrames_ && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING)
        return true;
    if (room == 0)
        return true;
    const auto queued = static_cast<int64_t>(bufferFrames_ - room);
    source.render(mix_.data(), room, queued);
    const void* data = mix_.data();
    if (!floatSamples_) {
        for (std::size_t i = 0; i < room * kMixChannels; ++i)
            samples_[i] = static_cast<int16_t>(std::lrint(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f));
        data = samples_.data();
    }
    const std::size_t frameBytes = kMixChannels * (floatSamples_ ? sizeof(float) : sizeof(int16_t));
    const auto* bytes = static_cast<const char*>(data);
    snd_pcm_uframes_t left = room;
    while (left > 0 && !stop_.load()) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, bytes, left);
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm, 100);
            continue;
        }
        if (n < 0)
            n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
        if (n < 0)
            return false;
        bytes += static_cast<std::size_t>(n) * frameBytes;
        left -= static_cast<snd_pcm_uframes_t>(n);
    }
    latency_.store(static_cast<int64_t>(bufferFrames_));
    return true;
}

void AlsaOutput::run(RenderSource& source) {
    // Named for profiles and for counting its wake-ups.
    pthread_setname_np(pthread_self(), "tarnel-alsa");
    snd_pcm_t* pcm = pcm_.get();
    const int count = snd_pcm_poll_descriptors_count(pcm);
    std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)) + 1);
    fds[0] = {wake_.get(), POLLIN, 0};
    snd_pcm_poll_descriptors(pcm, fds.data() + 1, static_cast<unsigned>(count));
    while (!stop_.load()) {
        const bool flushed = flush_.exchange(false);
        if (flushed)
            applyFlush(source);
        if (!topUp(source, flushed)) {
            failed_.store(true);
            break;
        }
        for (pollfd& f : fds)
            f.revents = 0;
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            failed_.store(true);
            break;
        }
        if ((fds[0].revents & POLLIN) != 0)
            wake_.clear();
    }
    if (failed_.load()) {
        // The device went away: keep the songs running in real time so that they still end.
        source.outputFailed();
        fallback_.start(source);
    }
}

} // namespace tarnel::layer::alsa
