#pragma once

#include <pulse/error.h>
#include <pulse/simple.h>

namespace tarnel::layer::pulse {

// A blocking PulseAudio playback stream that closes itself.
class SimpleStream {
public:
    SimpleStream() = default;
    SimpleStream(const SimpleStream&) = delete;
    SimpleStream& operator=(const SimpleStream&) = delete;
    ~SimpleStream() {
        if (stream_ != nullptr)
            pa_simple_free(stream_);
    }

    // `sink` null: the server's default sink. Returns a PulseAudio error code (0 = fine).
    int open(const char* sink, const pa_sample_spec& spec, const pa_buffer_attr& attr) {
        int error = 0;
        stream_ = pa_simple_new(nullptr, "Tarnel", PA_STREAM_PLAYBACK, sink, "Music", &spec, nullptr, &attr,
                                &error);
        return stream_ != nullptr ? 0 : (error != 0 ? error : PA_ERR_UNKNOWN);
    }

    pa_simple* get() const { return stream_; }

private:
    pa_simple* stream_ = nullptr;
};

} // namespace tarnel::layer::pulse
