#include "output/alsa/alsa_output.h"

#include "mix_format.h"
#include "output/real_time_pacer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarnel::layer::alsa {
namespace {

constexpr unsigned kLatencyUs = 60000;

} // namespace

bool AlsaOutput::start(RenderSource& source, std::string& error) {
    int rc = pcm_.open(name_.c_str(), 0);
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
    if (rc < 0) {
        error = "ALSA " + name_ + ": " + snd_strerror(rc);
        return false;
    }
    latency_.store(MsToFrames(kLatencyUs / 1000));
    stop_.store(false);
    thread_ = std::thread([this, &source] { run(source); });
    return true;
}

void AlsaOutput::stop() {
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
    if (pcm_.get() != nullptr)
        snd_pcm_drop(pcm_.get());
}

void AlsaOutput::run(RenderSource& source) {
    std::vector<float> period(static_cast<std::size_t>(kMixPeriodFrames) * kMixChannels);
    std::vector<int16_t> samples(floatSamples_ ? 0 : period.size());
    while (!stop_.load() && !failed_.load()) {
        source.render(period.data(), kMixPeriodFrames, latency_.load());
        const void* data = period.data();
        if (!floatSamples_) {
            for (std::size_t i = 0; i < period.size(); ++i)
                samples[i] = static_cast<int16_t>(std::lrint(std::clamp(period[i], -1.0f, 1.0f) * 32767.0f));
            data = samples.data();
        }
        snd_pcm_uframes_t left = kMixPeriodFrames;
        const auto* bytes = static_cast<const char*>(data);
        const std::size_t frameBytes = kMixChannels * (floatSamples_ ? sizeof(float) : sizeof(int16_t));
        while (left > 0 && !stop_.load()) {
            // Blocks until the device has room: this is what paces the mixer.
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), bytes, left);
            if (n < 0)
                n = snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1);
            if (n < 0) {
                failed_.store(true);
                break;
            }
            bytes += static_cast<std::size_t>(n) * frameBytes;
            left -= static_cast<snd_pcm_uframes_t>(n);
        }
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm_.get(), &delay) == 0 && delay >= 0)
            latency_.store(delay);
    }
    // The device went away: keep the songs running in real time so that they still end.
    PaceInRealTime(source, stop_);
}

} // namespace tarnel::layer::alsa
