#include "output/real_time_pacer.h"

#include "mix_format.h"

#include <chrono>
#include <thread>
#include <vector>

namespace tarnel::layer {

void PaceInRealTime(RenderSource& source, const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    std::vector<float> period(static_cast<std::size_t>(kMixPeriodFrames) * kMixChannels);
    const auto started = Clock::now();
    int64_t frames = 0;
    while (!stop.load()) {
        // The period just rendered is heard over the next 10 ms.
        source.render(period.data(), kMixPeriodFrames, kMixPeriodFrames);
        frames += kMixPeriodFrames;
        // Paced against the start, not the previous period, so the clock never drifts.
        std::this_thread::sleep_until(started + std::chrono::microseconds(frames * 1000000 / kMixRate));
    }
}

} // namespace tarnel::layer
