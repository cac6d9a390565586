#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnel::layer {

// What a decoder knows about its song once it is open.
struct SongFacts {
    int64_t lengthMs = 0; // 0 when unknown
    bool exactLength = false;
    bool seekable = false;
    int sampleRate = 0; // of the file
    int channels = 0;
    int64_t bitrate = 0; // bits per second, average
    std::string codec;   // a readable codec name
    std::string codecId; // short name, e.g. "mp3", "opus"
    bool tagged = false;
    std::string title, artist, album, genre, station, station2;
    int year = 0;
    int track = 0;
};

struct DecoderRequest {
    std::string path;
    bool exactLength = false;
    // Set from another thread to make a blocking open or read give up (network sources).
    const std::atomic<bool>* cancel = nullptr;
};

// One backend per kind of song (sampled files through FFmpeg; tracker, MIDI and CD backends beside it).
// A decoder delivers interleaved float frames in the mix format (mix_format.h) and is used by exactly one
// thread, the song's decoding thread.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const SongFacts& facts() const = 0;
    // Fills up to maxFrames frames; 0 at the end of the song.
    virtual std::size_t read(float* out, std::size_t maxFrames) = 0;
    // Moves so that the next frame read is the one at `ms`. False when the song cannot seek.
    virtual bool seek(int64_t ms) = 0;
};

// Creates the backend for a song kind and opens the song; null with `error` set when it cannot.
std::unique_ptr<Decoder> OpenDecoder(int kind, const DecoderRequest& request, std::string& error);

} // namespace tarnel::layer
