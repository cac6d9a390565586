#pragma once

#include "cd/cd_disc.h"
#include "cd/paranoia.h"
#include "decoder.h"
#include "ffmpeg/swr_context.h"

#include <vector>

namespace tarnel::layer::cd {

// One audio track of a CD (a drive or a BIN/CUE image), read digitally: plain sector reads, or through
// cd-paranoia's jitter correction when the user asks for it. The choice may change while the track plays.
class CdDecoder final : public Decoder {
public:
    static std::unique_ptr<Decoder> Open(const DecoderRequest& request, std::string& error);
    CdDecoder(const CdDecoder&) = delete;
    CdDecoder& operator=(const CdDecoder&) = delete;

    const SongFacts& facts() const override { return facts_; }
    std::size_t read(float* out, std::size_t maxFrames) override;
    bool seek(int64_t ms) override;

private:
    CdDecoder() = default;
    // Reads the next sector into sector_; false at the end of the track or on a read error.
    bool readSector();
    bool startParanoia();
    void stopParanoia();
    bool resetResampler();

    CdDisc disc_;
    CdTrack track_;
    const std::atomic<bool>* jitterCorrection_ = nullptr;
    CddaDrive drive_;
    Paranoia paranoia_;  // reads through drive_
    lsn_t next_ = 0;     // next sector to read
    int skipFrames_ = 0; // frames of the next sector before the sought position
    std::vector<int16_t> sector_;
    ffmpeg::SwrContextPtr resampler_;
    std::vector<float> pending_;
    std::size_t pendingAt_ = 0;
    bool drained_ = false;
    SongFacts facts_;
};

} // namespace tarnel::layer::cd
