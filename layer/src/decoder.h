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
    // Tracker modules: the number of orders (positions in the pattern sequence); 0 for other songs.
    int orders = 0;
    bool tracker = false; // pattern-based: takes a stereo separation instead of a balance
    bool midi = false;
    bool live = false; // an internet stream: no length, titles change while it plays
};

// Where a backend with a musical clock of its own stands at the start of the next read: tracker modules
// report their order and the time within the song, which stays meaningful when the module jumps back.
struct TimeMark {
    int64_t ms = -1; // -1: the backend keeps no clock of its own
    int order = -1;
    bool looped = false; // the song has ended or jumped back at least once since the last seek
};

class SoundFontSelection;

struct DecoderRequest {
    std::string path;
    bool exactLength = false;
    bool live = false;          // an internet stream (a URL)
    int stereoSeparation = 100; // tracker modules: what they render their read-ahead with before playing
    // Set from another thread to make a blocking open or read give up (network sources).
    const std::atomic<bool>* cancel = nullptr;
    // The soundfont MIDI songs sound with; it may change while they play.
    const SoundFontSelection* soundFonts = nullptr;
    // CD audio: read with jitter correction (paranoia) rather than plain sector reads.
    const std::atomic<bool>* jitterCorrection = nullptr;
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

    // The following are asked on the decoding thread before each read.
    // The song is to loop; true when the backend loops by itself (a module continues at its own loop
    // point), false when the song is to start again from the beginning after its end.
    virtual bool loop(bool /*on*/) { return false; }
    // Stereo separation in percent (0 mono .. 100 as written) for backends that mix voices themselves.
    virtual void setStereoSeparation(int /*percent*/) {}
    virtual TimeMark timeMark() const { return {}; }
    // Tags that changed while playing (an internet stream's title); true when `facts` was updated.
    virtual bool takeTagUpdate(SongFacts& /*facts*/) { return false; }
};

// Creates the backend for a song kind and opens the song; null with `error` set when it cannot.
std::unique_ptr<Decoder> OpenDecoder(int kind, const DecoderRequest& request, std::string& error);

} // namespace tarnel::layer
