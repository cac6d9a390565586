#pragma once

#include <fluidsynth.h>
#include <memory>

namespace tarnel::layer::midi {

struct SettingsDelete {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthDelete {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct PlayerDelete {
    void operator()(fluid_player_t* player) const {
        fluid_player_stop(player);
        delete_fluid_player(player);
    }
};

// FluidSynth's objects, each freeing itself. A synthesizer must go before its settings and a player before
// its synthesizer: declare them in that order.
using FluidSettings = std::unique_ptr<fluid_settings_t, SettingsDelete>;
using FluidSynth = std::unique_ptr<fluid_synth_t, SynthDelete>;
using FluidPlayer = std::unique_ptr<fluid_player_t, PlayerDelete>;

} // namespace tarnel::layer::midi
