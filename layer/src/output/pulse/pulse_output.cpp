#include "output/pulse/pulse_output.h"

#include "mix_format.h"
#include "output/real_time_pacer.h"

#include <vector>

namespace tarnel::layer::pulse {
namespace {

// 40 ms in the server: short enough that a pause or a volume change is heard at once, long enough that a
// busy machine does not run the sink dry.
constexpr uint32_t kTargetMs = 40;

} // namespace

bool PulseOutput::start(RenderSource& source, std::string& error) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kMixRate;
    spec.channels = kMixChannels;
    const uint32_t bytesPerMs = static_cast<uint32_t>(pa_bytes_per_second(&spec) / 1000);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = bytesPerMs * kTargetMs;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = bytesPerMs * 10;
    attr.fragsize = static_cast<uint32_t>(-1);
    const int rc = stream_.open(sink_.empty() ? nullptr : sink_.c_str(), spec, attr);
    if (rc != 0) {
        error = std::string("PulseAudio: ") + pa_strerror(rc);
        return false;
    }
    latency_.store(MsToFrames(kTargetMs));
    stop_.store(false);
    thread_ = std::thread([this, &source] { run(source); });
    return true;
}

void PulseOutput::stop() {
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

std::string PulseOutput::description() const {
    return sink_.empty() ? "PulseAudio (default sink)" : "PulseAudio (sink " + sink_ + ")";
}

void PulseOutput::run(RenderSource& source) {
    std::vector<float> period(static_cast<std::size_t>(kMixPeriodFrames) * kMixChannels);
    while (!stop_.load()) {
        source.render(period.data(), kMixPeriodFrames, latency_.load());
        int error = 0;
        // Blocks until the server has room: this is what paces the mixer.
        if (pa_simple_write(stream_.get(), period.data(), period.size() * sizeof(float), &error) < 0) {
            failed_.store(true);
            break;
        }
        const pa_usec_t usec = pa_simple_get_latency(stream_.get(), &error);
        if (usec != static_cast<pa_usec_t>(-1))
            latency_.store(static_cast<int64_t>(usec) * kMixRate / 1000000);
    }
    // The server went away: keep the songs running in real time so that they still end and the player can
    // move on (and reopen the sound system).
    PaceInRealTime(source, stop_);
}

} // namespace tarnel::layer::pulse
