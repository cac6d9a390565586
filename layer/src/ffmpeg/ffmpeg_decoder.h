#pragma once

#include "decoder.h"
#include "ffmpeg/codec_context.h"
#include "ffmpeg/format_context.h"
#include "ffmpeg/frame.h"
#include "ffmpeg/packet.h"
#include "ffmpeg/resampler.h"
#include "mix_format.h"

#include <memory>
#include <vector>

namespace tarnel::layer::ffmpeg {

// Converted frames not yet handed out (a decoded frame holds more than the reader asked for). Growing it
// leaves the new room as it is: the resampler writes over it anyway.
class PendingFrames {
public:
    std::size_t frames() const { return end_ - begin_; }
    const float* front() const { return data_.get() + begin_ * kMixChannels; }
    void drop(std::size_t n) {
        begin_ += n;
        if (begin_ == end_)
            begin_ = end_ = 0;
    }
    // Room for `n` frames behind those waiting; grow() then counts what was written there.
    float* space(std::size_t n);
    void grow(std::size_t n) { end_ += n; }
    void clear() { begin_ = end_ = 0; }

private:
    std::unique_ptr<float[]> data_;
    std::size_t capacity_ = 0; // in frames
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Sampled files (and later internet streams) through libavformat, libavcodec and libswresample.
class FfmpegDecoder final : public Decoder {
public:
    static std::unique_ptr<Decoder> Open(const DecoderRequest& request, std::string& error);

    const SongFacts& facts() const override { return facts_; }
    std::size_t read(float* out, std::size_t maxFrames) override;
    bool seek(int64_t ms) override;
    bool takeTagUpdate(SongFacts& facts) override;

private:
    FfmpegDecoder() = default;
    int openInput(const DecoderRequest& request, bool live);
    void readStreamTags();
    void checkTagUpdates();
    void readFacts(const DecoderRequest& request);
    // Decodes until new frames were converted (into the reader's buffer or pending_); false at the end.
    bool decodeMore();
    void convert(const AVFrame* frame);
    // Converts `inSamples` frames of `planes` (none: what the resampler still holds, at the end or before a
    // format change) into the reader's buffer when they fit there, else into pending_.
    void resample(const uint8_t** planes, int inSamples);
    bool seekByIndex(int64_t ms);

    // Raw MP3 and AAC carry no timestamps: after a seek FFmpeg estimates them from the byte position, which
    // can be a frame or more off. For those the first seek reads every packet once (no decoding) and notes
    // where each begins in samples, so a seek lands on the exact sample.
    struct PacketMark {
        int64_t pos;           // byte position in the file
        int64_t samplesBefore; // decoder output before this packet, at the file's rate
    };
    bool needsIndex_ = false;
    bool indexTried_ = false;
    std::vector<PacketMark> index_;
    int64_t startSkip_ = 0;     // samples the decoder drops at the start (encoder delay)
    int64_t rawSkipUntil_ = -1; // after an indexed seek: drop decoder output before this sample
    int64_t rawNext_ = -1;      // decoder output position of the next frame while dropping
    std::string url_;
    const std::atomic<bool>* cancel_ = nullptr;

    FormatContext format_;
    CodecContext codec_;
    Resampler resampler_;
    Frame frame_;
    Packet packet_;
    int stream_ = -1;
    SongFacts facts_;

    std::vector<const uint8_t*> planes_;
    PendingFrames pending_;
    float* out_ = nullptr;    // where read() puts the next frame
    std::size_t outRoom_ = 0; // frames read() still takes
    bool produced_ = false;   // decodeMore() converted something
    bool inputEnded_ = false; // the demuxer has no more packets; the decoder is being drained
    bool finished_ = false;
    int badPackets_ = 0;
    int64_t skipUntil_ = AV_NOPTS_VALUE; // after a seek: drop audio before this time (stream time base)
    bool tagsChanged_ = false;           // an internet stream's title changed since takeTagUpdate
};

// The exact length of the audio stream `streamIndex` of `url`: every packet is read (not decoded) and the
// encoder delay and padding the container declares are taken off. -1 when it cannot be determined.
int64_t ScanExactLengthMs(const std::string& url, int streamIndex, const std::atomic<bool>* cancel);

} // namespace tarnel::layer::ffmpeg
