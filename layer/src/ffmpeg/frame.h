/*
 * Owns one AVFrame from av_frame_alloc for its whole life and frees it on destruction; copying is
 * deleted so the frame is never freed twice.
 */
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace tarnel::layer::ffmpeg {

// A decoded frame that frees itself.
class Frame {
public:
    // Allocation can fail and leave the pointer null, so callers check valid() first.
    Frame() : frame_(av_frame_alloc()) {}
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    ~Frame() { av_frame_free(&frame_); }

    bool valid() const { return frame_ != nullptr; }
    AVFrame* get() const { return frame_; }
    AVFrame* operator->() const { return frame_; }

private:
    AVFrame* frame_;
};

} // namespace tarnel::layer::ffmpeg
