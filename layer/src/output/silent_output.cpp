#include "output/silent_output.h"

#include "mix_format.h"
#include "output/real_time_pacer.h"

namespace tarnel::layer {

bool SilentOutput::start(RenderSource& source, std::string& /*error*/) {
    stop_.store(false);
    thread_ = std::thread([this, &source] { run(source); });
    return true;
}

int64_t SilentOutput::latencyFrames() const {
    return kMixPeriodFrames;
}

void SilentOutput::stop() {
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

void SilentOutput::run(RenderSource& source) {
    PaceInRealTime(source, stop_);
}

} // namespace tarnel::layer
