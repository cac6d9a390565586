// Feeds arbitrary bytes through the engine's MIDI file reader (header, RIFF wrapper, tracks, running status,
// meta and system-exclusive events, the tempo map); then checks the time conversions it gives.
#include "midi/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarnel::layer::midi::MidiTiming;
    const std::vector<unsigned char> bytes(data, data + size);
    MidiTiming timing;
    std::string error;
    if (!timing.parse(bytes, error)) {
        if (error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    // The file found lies inside the bytes.
    if (timing.offset() > size || timing.size() > size - timing.offset() || timing.tracks() < 0)
        __builtin_trap();
    if (timing.endTick() < 0 || timing.lengthMs() < 0)
        __builtin_trap();
    // Time runs forward with the ticks and the ticks with the time.
    int64_t previousMs = 0;
    int64_t previousTick = 0;
    const int64_t step = timing.endTick() / 16 + 1;
    for (int64_t tick = 0; tick <= timing.endTick(); tick += step) {
        const int64_t ms = timing.tickToMs(tick);
        const int64_t back = timing.msToTick(ms);
        if (ms < previousMs || back < previousTick)
            __builtin_trap();
        previousMs = ms;
        previousTick = back;
    }
    return 0;
}
