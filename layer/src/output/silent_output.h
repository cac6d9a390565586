#pragma once

#include "output/output.h"

#include <atomic>
#include <thread>
#include <vector>

namespace tarnel::layer {

// Consumes the mix in real time and throws it away, so the player runs where no sound system exists.
class SilentOutput final : public Output {
public:
    ~SilentOutput() override { stop(); }
    bool start(RenderSource& source, std::string& error) override;
    void stop() override;
    int64_t latencyFrames() const override;
    std::string description() const override { return "silent output"; }

private:
    void run(RenderSource& source);

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace tarnel::layer
