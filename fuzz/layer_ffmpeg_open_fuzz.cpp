// Feeds arbitrary bytes through the engine's FFmpeg open path: probing the format, finding the stream,
// opening the codec and the resampler, the tags; then decodes a little, seeks and decodes again.
#include "decoder.h"
#include "layer_fuzz_file.h"
#include "mix_format.h"
#include "tarnel_layer.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel::layer;
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    const fuzz::MemoryFile file(data, size);
    if (!file.ok())
        return 0;
    DecoderRequest request;
    request.path = file.path();
    request.exactLength = size % 2 == 0;
    std::string error;
    const std::unique_ptr<Decoder> decoder = OpenDecoder(VOSSLAYER_KIND_SAMPLED, request, error);
    if (decoder == nullptr) {
        if (error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    if (decoder->facts().lengthMs < 0)
        __builtin_trap();
    // About a second of audio at most, in the mix format, then the same after a seek to the middle.
    std::vector<float> frames(4096 * kMixChannels);
    const auto decode = [&] {
        for (int i = 0; i < 12; ++i) {
            const std::size_t n = decoder->read(frames.data(), 4096);
            if (n == 0)
                break;
            if (n > 4096)
                __builtin_trap();
            for (std::size_t s = 0; s < n * kMixChannels; ++s)
                if (!std::isfinite(frames[s]))
                    __builtin_trap();
        }
    };
    decode();
    if (decoder->facts().seekable && decoder->seek(decoder->facts().lengthMs / 2))
        decode();
    return 0;
}
