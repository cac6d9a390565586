#pragma once

#include "output/output.h"
#include "output/real_time_pacer.h"

namespace tarnel::layer {

// Consumes the mix in real time and throws it away, so the player runs where no sound system exists.
class SilentOutput final : public Output {
public:
    ~SilentOutput() override { stop(); }
    bool start(RenderSource& source, std::string& error) override;
    void stop() override { pacer_.stop(); }
    void flush(int64_t from) override { pacer_.flush(from); }
    int64_t latencyFrames() const override { return RealTimePacer::kBufferFrames; }
    std::string description() const override { return "silent output"; }

private:
    RealTimePacer pacer_;
};

} // namespace tarnel::layer
