// Feeds arbitrary bytes through the engine's tracker module loader (libopenmpt behind it): the facts, a
// little rendering, looping, the stereo separation and a seek.
#include "decoder.h"
#include "layer_fuzz_file.h"
#include "mix_format.h"
#include "tarnel_layer.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnel::layer;
    // A MIDI file takes the MIDI backend; that one has a target of its own.
    if (size >= 4 && (std::string(reinterpret_cast<const char*>(data), 4) == "MThd" ||
                      std::string(reinterpret_cast<const char*>(data), 4) == "RIFF"))
        return 0;
    const fuzz::MemoryFile file(data, size);
    if (!file.ok())
        return 0;
    DecoderRequest request;
    request.path = file.path();
    std::string error;
    const std::unique_ptr<Decoder> decoder = OpenDecoder(VOSSLAYER_KIND_TRACKER, request, error);
    if (decoder == nullptr) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const SongFacts& facts = decoder->facts();
    if (!facts.tracker || facts.lengthMs < 0 || facts.orders < 0)
        __builtin_trap();
    decoder->setStereoSeparation(static_cast<int>(size % 201));
    decoder->loop(size % 3 == 0);
    std::vector<float> frames(2048 * kMixChannels);
    const auto render = [&] {
        for (int i = 0; i < 8; ++i) {
            const std::size_t n = decoder->read(frames.data(), 2048);
            if (n == 0)
                break;
            if (n > 2048)
                __builtin_trap();
            for (std::size_t s = 0; s < n * kMixChannels; ++s)
                if (!std::isfinite(frames[s]))
                    __builtin_trap();
            (void)decoder->timeMark();
        }
    };
    render();
    if (decoder->seek(facts.lengthMs / 2))
        render();
    return 0;
}
