#pragma once

#include "decoder.h"
#include "midi/fluid_handles.h"
#include "midi/midi_file.h"

#include <fluidsynth.h>
#include <vector>

namespace tarnel::layer::midi {

// MIDI files rendered by FluidSynth with the selected soundfont, straight into the mix format. Each song has
// a synthesizer of its own, so MIDI songs can crossfade; a change of soundfont reaches a playing song.
class FluidDecoder final : public Decoder {
public:
    static std::unique_ptr<Decoder> Open(const DecoderRequest& request, std::string& error);
    FluidDecoder(const FluidDecoder&) = delete;
    FluidDecoder& operator=(const FluidDecoder&) = delete;

    const SongFacts& facts() const override { return facts_; }
    std::size_t read(float* out, std::size_t maxFrames) override;
    bool seek(int64_t ms) override;

private:
    FluidDecoder() = default;
    bool loadSoundFont(std::string& error);
    bool startPlayer(int64_t tick);

    std::vector<unsigned char> file_;
    MidiTiming timing_;
    const SoundFontSelection* soundFonts_ = nullptr;
    uint32_t soundFontGeneration_ = 0;
    int soundFont_ = -1;
    FluidSettings settings_;
    FluidSynth synth_;
    FluidPlayer player_;
    int64_t tailFrames_ = 0;  // rendered after the last event, while notes die away
    int64_t pendingTick_ = 0; // a seek the player can take only once it has read the file
    SongFacts facts_;
};

} // namespace tarnel::layer::midi
