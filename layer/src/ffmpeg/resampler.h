#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace tarnel::layer::ffmpeg {

// A libswresample context converting decoded frames into the mix format; frees itself.
class Resampler {
public:
    Resampler() = default;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler() { swr_free(&ctx_); }

    // (Re)configures for frames like `in`; returns an FFmpeg error code.
    int configure(const AVFrame* in, int outRate, int outChannels) {
        swr_free(&ctx_);
        // No audio is recorded faster than this; a broken header's rate of millions would have the
        // resampler build filters for seconds.
        constexpr int kFastestRate = 1536000;
        if (in->sample_rate <= 0 || in->sample_rate > kFastestRate)
            return AVERROR(EINVAL);
        AVChannelLayout inLayout{};
        if (in->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&in->ch_layout) == 0)
            av_channel_layout_default(&inLayout, in->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &in->ch_layout);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, outChannels);
        int rc = swr_alloc_set_opts2(&ctx_, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                     static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (rc < 0) {
            swr_free(&ctx_);
            return rc;
        }
        rc = swr_init(ctx_);
        if (rc < 0) {
            // A context that did not initialise must not be used (libswresample aborts on it).
            swr_free(&ctx_);
            return rc;
        }
        inRate_ = in->sample_rate;
        inFormat_ = in->format;
        inChannels_ = in->ch_layout.nb_channels;
        return 0;
    }

    bool matches(const AVFrame* in) const {
        return ctx_ != nullptr && in->sample_rate == inRate_ && in->format == inFormat_ &&
               in->ch_layout.nb_channels == inChannels_;
    }
    void reset() { swr_free(&ctx_); }
    SwrContext* get() const { return ctx_; }

private:
    SwrContext* ctx_ = nullptr;
    int inRate_ = 0;
    int inFormat_ = -1;
    int inChannels_ = 0;
};

} // namespace tarnel::layer::ffmpeg
