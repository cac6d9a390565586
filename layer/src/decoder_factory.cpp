#include "decoder.h"
#include "ffmpeg/ffmpeg_decoder.h"
#include "tarnel_layer.h"

namespace tarnel::layer {

std::unique_ptr<Decoder> OpenDecoder(int kind, const DecoderRequest& request, std::string& error) {
    switch (kind) {
    case VOSSLAYER_KIND_SAMPLED:
        return ffmpeg::FfmpegDecoder::Open(request, error);
    case VOSSLAYER_KIND_TRACKER:
        error = "tracker modules and MIDI are not supported by this engine";
        return nullptr;
    case VOSSLAYER_KIND_CD:
        error = "CD audio is not supported by this engine";
        return nullptr;
    case VOSSLAYER_KIND_URL:
        error = "internet streams are not supported by this engine";
        return nullptr;
    default:
        error = "unknown song kind " + std::to_string(kind);
        return nullptr;
    }
}

} // namespace tarnel::layer
