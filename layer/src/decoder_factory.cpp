/*
 * Chooses and opens the decoder backend for a song kind. Files of the tracker kind that start like
 * a MIDI file go to the MIDI backend, and URLs go to the FFmpeg backend with the request marked
 * live.
 */
#include "cd/cd_decoder.h"
#include "decoder.h"
#include "ffmpeg/ffmpeg_decoder.h"
#include "midi/fluid_decoder.h"
#include "tarnel_layer.h"
#include "tracker/openmpt_decoder.h"

#include <cstring>
#include <fstream>

namespace tarnel::layer {
namespace {

// Standard MIDI files begin with "MThd"; RIFF MIDI (.rmi) wraps one in a "RMID" RIFF form.
bool LooksLikeMidi(const std::string& path) {
    char head[12] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    // Fewer than 4 bytes cannot hold either signature; the RIFF test also needs all 12, so a
    // 10-byte file starting "RIFF" is not MIDI.
    if (in.gcount() < 4)
        return false;
    return std::memcmp(head, "MThd", 4) == 0 ||
           (in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0);
}

} // namespace

std::unique_ptr<Decoder> OpenDecoder(int kind, const DecoderRequest& request, std::string& error) {
    switch (kind) {
    case VOSSLAYER_KIND_SAMPLED:
        return ffmpeg::FfmpegDecoder::Open(request, error);
    case VOSSLAYER_KIND_TRACKER:
        if (LooksLikeMidi(request.path))
            return midi::FluidDecoder::Open(request, error);
        return tracker::OpenmptDecoder::Open(request, error);
    case VOSSLAYER_KIND_CD:
        return cd::CdDecoder::Open(request, error);
    case VOSSLAYER_KIND_URL: {
        // A copy, so the caller's request keeps live unset.
        DecoderRequest stream = request;
        stream.live = true;
        return ffmpeg::FfmpegDecoder::Open(stream, error);
    }
    default:
        // Unknown kinds give null with the error filled in, as for a failed open.
        error = "unknown song kind " + std::to_string(kind);
        return nullptr;
    }
}

} // namespace tarnel::layer
