#pragma once

#include "decoder.h"
#include "tracker/openmpt_module.h"

#include <libopenmpt/libopenmpt.h>
#include <vector>

namespace tarnel::layer::tracker {

// Tracker modules (MOD, S3M, XM, IT and everything else libopenmpt reads), rendered straight into the mix
// format.
class OpenmptDecoder final : public Decoder {
public:
    static std::unique_ptr<Decoder> Open(const DecoderRequest& request, std::string& error);
    OpenmptDecoder(const OpenmptDecoder&) = delete;
    OpenmptDecoder& operator=(const OpenmptDecoder&) = delete;

    const SongFacts& facts() const override { return facts_; }
    std::size_t read(float* out, std::size_t maxFrames) override;
    bool seek(int64_t ms) override;
    bool loop(bool on) override;
    void setStereoSeparation(int percent) override;
    TimeMark timeMark() const override { return mark_; }

private:
    explicit OpenmptDecoder(OpenmptModule module) : module_(std::move(module)) {}
    void updateMark();

    OpenmptModule module_;
    SongFacts facts_;
    double durationSeconds_ = 0;
    int separation_ = -1;
    bool looping_ = false;
    TimeMark mark_;
};

// Extensions of the module formats this libopenmpt reads.
std::vector<std::string> ModuleExtensions();
std::string LibraryVersion();

} // namespace tarnel::layer::tracker
