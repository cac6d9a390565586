#pragma once

extern "C" {
#include <libswresample/swresample.h>
}

#include <memory>

namespace tarnel::layer::ffmpeg {

struct SwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// A libswresample context that frees itself.
using SwrContextPtr = std::unique_ptr<SwrContext, SwrFree>;

} // namespace tarnel::layer::ffmpeg
