#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tarnel::layer::ffmpeg {

// A decoder context that frees itself.
class CodecContext {
public:
    CodecContext() = default;
    CodecContext(const CodecContext&) = delete;
    CodecContext& operator=(const CodecContext&) = delete;
    ~CodecContext() { avcodec_free_context(&ctx_); }

    // Opens a decoder for the stream's parameters; returns an FFmpeg error code.
    int open(const AVCodecParameters* par) {
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (codec == nullptr)
            return AVERROR_DECODER_NOT_FOUND;
        ctx_ = avcodec_alloc_context3(codec);
        if (ctx_ == nullptr)
            return AVERROR(ENOMEM);
        int rc = avcodec_parameters_to_context(ctx_, par);
        if (rc < 0)
            return rc;
        // Decoding runs on the song's own thread already; one more thread per song would only add latency.
        ctx_->thread_count = 1;
        return avcodec_open2(ctx_, codec, nullptr);
    }

    AVCodecContext* get() const { return ctx_; }
    AVCodecContext* operator->() const { return ctx_; }

private:
    AVCodecContext* ctx_ = nullptr;
};

} // namespace tarnel::layer::ffmpeg
