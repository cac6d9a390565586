#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnel::layer::midi {

// The timing of a Standard MIDI File: its tempo map and where its last event lies. FluidSynth plays the
// file; this tells how long it is and which tick a time in milliseconds is.
class MidiTiming {
public:
    // Parses `bytes` (a Standard MIDI File, or one wrapped in a RIFF "RMID" form). False with `error` set
    // when it is not a MIDI file or its structure is broken.
    bool parse(const std::vector<unsigned char>& bytes, std::string& error);

    int64_t lengthMs() const { return tickToMs(endTick_); }
    int64_t endTick() const { return endTick_; }
    int64_t tickToMs(int64_t tick) const;
    int64_t msToTick(int64_t ms) const;
    // The Standard MIDI File inside a RIFF wrapper, or the bytes as given.
    std::size_t offset() const { return offset_; }
    std::size_t size() const { return size_; }
    int tracks() const { return tracks_; }

private:
    struct Tempo {
        int64_t tick;
        int64_t usPerQuarter;
        double msAtTick; // time at which this tempo begins
    };
    bool parseTrack(const unsigned char* data, std::size_t size,
                    std::vector<std::pair<int64_t, int64_t>>& tempos, std::string& error);

    std::vector<Tempo> tempos_;
    double ticksPerQuarter_ = 480;
    double smpteTicksPerSecond_ = 0; // SMPTE time division: ticks are fixed fractions of a second
    int64_t endTick_ = 0;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
    int tracks_ = 0;
};

} // namespace tarnel::layer::midi
