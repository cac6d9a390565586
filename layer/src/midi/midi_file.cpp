/*
 * Recovers only the timing of a MIDI file. It unwraps an optional RIFF "RMID" form, reads the
 * header's time division, and walks each "MTrk" chunk with parseTrack, which gathers the tempo
 * meta events and the largest end tick. parse then merges those events into a tempo map, sorted by
 * tick, whose entries also store the millisecond at which they begin. tickToMs and msToTick search
 * that map and interpolate linearly within one tempo, or scale directly when the division is
 * SMPTE. parse must succeed before any conversion: it resets the offset, track count, end tick and
 * tempo map.
 */
#include "midi/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarnel::layer::midi {
namespace {

// Big-endian, the byte order of Standard MIDI File chunk lengths.
uint32_t Be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
// Little-endian, the byte order of RIFF chunk sizes.
uint32_t Le32(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// A variable-length quantity; false when it runs past the end or is longer than four bytes.
bool ReadVlq(const unsigned char* data, std::size_t size, std::size_t& at, uint32_t& value) {
    // Seven bits per byte, most significant first; a set top bit means another byte follows.
    // Example: 0x81 0x00 gives 1, then 1 << 7 = 128.
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= size)
            return false;
        const unsigned char b = data[at++];
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
            return true;
    }
    // The fourth byte still asked for more, which the 28-bit limit does not allow.
    return false;
}

// Tick counts of a track beyond this are not music (a day at the fastest sensible tempo).
constexpr int64_t kMaxTicks = int64_t{1} << 40;

} // namespace

bool MidiTiming::parse(const std::vector<unsigned char>& bytes, std::string& error) {
    const unsigned char* data = bytes.data();
    std::size_t size = bytes.size();
    offset_ = 0;
    // Twenty bytes cover the 12-byte RIFF header plus one 8-byte chunk header; the form type sits
    // at offset 8.
    if (size >= 20 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
        // RIFF MIDI: the file sits in the "data" chunk.
        std::size_t at = 12;
        bool found = false;
        // Each chunk is a 4-byte id and a 4-byte size, and its body is padded to an even length.
        while (at + 8 <= size) {
            const uint32_t chunk = Le32(data + at + 4);
            if (std::memcmp(data + at, "data", 4) == 0) {
                offset_ = at + 8;
                // The inner file ends at the chunk's end or the file's end, whichever comes first.
                size = std::min<std::size_t>(size - offset_, chunk);
                found = true;
                break;
            }
            // Counted in size_t: in 32 bits a chunk size near 4 GiB wraps to no step at all.
            at += std::size_t{8} + chunk + (chunk & 1);
        }
        if (!found) {
            error = "RIFF MIDI without data";
            return false;
        }
    }
    const unsigned char* smf = data + offset_;
    size_ = size;
    // Format, track count and division need a header body of at least 6 bytes; size >= 14 makes
    // sure those bytes exist.
    if (size < 14 || std::memcmp(smf, "MThd", 4) != 0 || Be32(smf + 4) < 6) {
        error = "not a MIDI file";
        return false;
    }
    const unsigned trackCount = (unsigned{smf[10]} << 8) | smf[11];
    const unsigned division = (unsigned{smf[12]} << 8) | smf[13];
    // With the top bit set, the high byte is the frame rate negated and the low byte is ticks per
    // frame. Example: 0xE728 gives 256 - 231 = 25 fps and 40 ticks, so 1000 ticks per second; 29
    // stands for 29.97 fps.
    if ((division & 0x8000) != 0) {
        const int fps = 256 - (division >> 8);
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame == 0) {
            error = "broken time division";
            return false;
        }
        smpteTicksPerSecond_ = fps == 29 ? 29.97 * perFrame : static_cast<double>(fps * perFrame);
    } else if (division == 0) {
        error = "broken time division";
        return false;
    } else {
        ticksPerQuarter_ = division;
    }
    // The first chunk follows the header, whose declared length may be longer than 6.
    std::size_t at = 8 + Be32(smf + 4);
    std::vector<std::pair<int64_t, int64_t>> changes;
    tracks_ = 0;
    endTick_ = 0;
    // Stops after the header's count of tracks or when no whole chunk header is left; chunks of
    // other types are stepped over and not counted.
    while (tracks_ < static_cast<int>(trackCount) && at + 8 <= size) {
        const uint32_t length = Be32(smf + at + 4);
        const bool track = std::memcmp(smf + at, "MTrk", 4) == 0;
        at += 8;
        if (length > size - at) {
            error = "a track runs past the end of the file";
            return false;
        }
        if (track) {
            if (!parseTrack(smf + at, length, changes, error))
                return false;
            ++tracks_;
        }
        at += length;
    }
    if (tracks_ == 0) {
        error = "no tracks";
        return false;
    }
    // Tempo events from all tracks share one timeline. The sort is stable, so at equal ticks the
    // later event comes last and replaces the earlier one below.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    tempos_.clear();
    // 500000 µs per quarter note (120 beats per minute) holds until the first tempo event.
    tempos_.push_back({0, 500000, 0.0});
    for (const auto& [tick, us] : changes) {
        const Tempo& last = tempos_.back();
        // Example: at 480 ticks per quarter and 500000 µs, a change at tick 960 begins at 960 *
        // 500000 / 480000 = 1000 ms.
        const double ms = last.msAtTick + static_cast<double>(tick - last.tick) * last.usPerQuarter /
                                              (1000.0 * ticksPerQuarter_);
        // A change at the same tick, including tick 0, replaces the tempo instead of adding a
        // zero-length entry.
        if (tick == last.tick)
            tempos_.back().usPerQuarter = us;
        else
            tempos_.push_back({tick, us, ms});
    }
    return true;
}

// Walks one track only to find its tempo events and its end tick; every other event is stepped
// over by its length.
bool MidiTiming::parseTrack(const unsigned char* data, std::size_t size,
                            std::vector<std::pair<int64_t, int64_t>>& tempos, std::string& error) {
    std::size_t at = 0;
    int64_t tick = 0;
    unsigned char status = 0;
    while (at < size) {
        uint32_t delta = 0;
        // A delta time must be followed by at least one event byte.
        if (!ReadVlq(data, size, at, delta) || at >= size) {
            error = "broken event time";
            return false;
        }
        tick += delta;
        // A single delta is below 2^28, so checking after each addition keeps the int64 sum far
        // from overflow.
        if (tick > kMaxTicks) {
            error = "the track is far too long";
            return false;
        }
        unsigned char b = data[at];
        // A byte with the top bit set is a status byte. Otherwise it is running status: the byte
        // is a data byte of the previous channel message, and `at` stays on it.
        if (b & 0x80) {
            ++at;
            if (b < 0xF0)
                status = b; // running status applies to channel messages only
        } else if (status == 0) {
            error = "data without a status";
            return false;
        } else {
            b = status;
        }
        if (b == 0xFF) {
            if (at >= size) {
                error = "broken meta event";
                return false;
            }
            // A meta event is 0xFF, a type byte, a length quantity and that many data bytes.
            const unsigned char type = data[at++];
            uint32_t length = 0;
            if (!ReadVlq(data, size, at, length) || length > size - at) {
                error = "broken meta event";
                return false;
            }
            // A tempo of 0 µs per quarter note is no tempo (time would stand still): it is ignored.
            const int64_t us =
                length == 3 ? (int64_t{data[at]} << 16) | (int64_t{data[at + 1]} << 8) | data[at + 2] : 0;
            if (type == 0x51 && us > 0)
                tempos.emplace_back(tick, us);
            at += length;
            // Anything after the end-of-track event is ignored, and the tick reached so far is the
            // track's end.
            if (type == 0x2F)
                break; // end of track
        } else if (b == 0xF0 || b == 0xF7) {
            uint32_t length = 0;
            if (!ReadVlq(data, size, at, length) || length > size - at) {
                error = "broken system exclusive event";
                return false;
            }
            at += length;
        } else if (b >= 0xF0) {
            error = "unexpected system message";
            return false;
        } else {
            // Program change and channel pressure carry one data byte, the others two.
            const std::size_t params = (b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0 ? 1 : 2;
            if (params > size - at) {
                error = "an event runs past the end of its track";
                return false;
            }
            at += params;
        }
    }
    // The song ends at the latest end over all tracks.
    endTick_ = std::max(endTick_, tick);
    return true;
}

// Example with entries {0, 500000, 0 ms} and {960, 250000, 1000 ms} at 480 ticks per quarter: tick
// 1440 falls in the second, giving 1000 + 480 * 250000 / 480000 = 1250 ms.
int64_t MidiTiming::tickToMs(int64_t tick) const {
    if (smpteTicksPerSecond_ > 0)
        return std::llround(static_cast<double>(tick) * 1000.0 / smpteTicksPerSecond_);
    // upper_bound finds the first tempo that starts after the tick; the one before it governs.
    // Only a negative tick lands before the first entry, and that entry is then extrapolated.
    const auto it = std::upper_bound(tempos_.begin(), tempos_.end(), tick,
                                     [](int64_t t, const Tempo& tempo) { return t < tempo.tick; });
    const Tempo& tempo = it == tempos_.begin() ? tempos_.front() : *(it - 1);
    return std::llround(tempo.msAtTick + static_cast<double>(tick - tempo.tick) * tempo.usPerQuarter /
                                             (1000.0 * ticksPerQuarter_));
}

// The inverse of tickToMs, searched by start time. With the same map, 1250 ms gives 960 + 250 *
// 1000 * 480 / 250000 = 1440.
int64_t MidiTiming::msToTick(int64_t ms) const {
    if (smpteTicksPerSecond_ > 0)
        return std::llround(static_cast<double>(ms) * smpteTicksPerSecond_ / 1000.0);
    const auto it = std::upper_bound(tempos_.begin(), tempos_.end(), static_cast<double>(ms),
                                     [](double t, const Tempo& tempo) { return t < tempo.msAtTick; });
    const Tempo& tempo = it == tempos_.begin() ? tempos_.front() : *(it - 1);
    return tempo.tick + std::llround((static_cast<double>(ms) - tempo.msAtTick) * 1000.0 * ticksPerQuarter_ /
                                     static_cast<double>(tempo.usPerQuarter));
}

} // namespace tarnel::layer::midi
