#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <string>

namespace tarnel::layer::ffmpeg {

// An opened input (demuxer) that closes itself.
class FormatContext {
public:
    FormatContext() = default;
    FormatContext(const FormatContext&) = delete;
    FormatContext& operator=(const FormatContext&) = delete;
    ~FormatContext() { avformat_close_input(&ctx_); }

    // Opens `url`; a set `cancel` flag interrupts blocking reads. `options` (consumed) go to the demuxer and
    // the protocol. Returns an FFmpeg error code (0 = fine).
    int open(const std::string& url, const std::atomic<bool>* cancel, AVDictionary** options = nullptr) {
        ctx_ = avformat_alloc_context();
        if (ctx_ == nullptr)
            return AVERROR(ENOMEM);
        if (cancel != nullptr) {
            ctx_->interrupt_callback.callback = &Interrupted;
            ctx_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
        }
        // On failure FFmpeg frees the context and clears the pointer.
        return avformat_open_input(&ctx_, url.c_str(), nullptr, options);
    }

    AVFormatContext* get() const { return ctx_; }
    AVFormatContext* operator->() const { return ctx_; }

private:
    static int Interrupted(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

    AVFormatContext* ctx_ = nullptr;
};

} // namespace tarnel::layer::ffmpeg
