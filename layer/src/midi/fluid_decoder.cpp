#include "midi/fluid_decoder.h"

#include "file_bytes.h"
#include "midi/sound_fonts.h"
#include "mix_format.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace tarnel::layer::midi {
namespace {

constexpr std::size_t kMaxMidiBytes = 16u << 20;
// After the last event the notes that still sound may ring this long at most.
constexpr int64_t kMaxTailFrames = kMixRate * 3 / 2;
// FluidSynth's default gain (0.2) leaves General MIDI soundfonts far quieter than other songs.
constexpr double kGain = 0.5;

// FluidSynth writes its warnings to the terminal; the engine reports its own results instead.
void SilenceFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

} // namespace

std::unique_ptr<Decoder> FluidDecoder::Open(const DecoderRequest& request, std::string& error) {
    SilenceFluidSynth();
    std::unique_ptr<FluidDecoder> d(new FluidDecoder());
    if (!ReadFileBytes(request.path, kMaxMidiBytes, d->file_, error) || !d->timing_.parse(d->file_, error))
        return nullptr;
    d->soundFonts_ = request.soundFonts;
    d->settings_.reset(new_fluid_settings());
    if (!d->settings_) {
        error = "out of memory";
        return nullptr;
    }
    fluid_settings_setnum(d->settings_.get(), "synth.sample-rate", kMixRate);
    fluid_settings_setnum(d->settings_.get(), "synth.gain", kGain);
    fluid_settings_setint(d->settings_.get(), "synth.cpu-cores", 1);
    fluid_settings_setint(d->settings_.get(), "synth.threadsafe-api", 0);
    // The player follows the samples rendered, not the wall clock: the song runs ahead into the read-ahead.
    fluid_settings_setstr(d->settings_.get(), "player.timing-source", "sample");
    d->synth_.reset(new_fluid_synth(d->settings_.get()));
    if (!d->synth_) {
        error = "FluidSynth cannot start";
        return nullptr;
    }
    if (!d->loadSoundFont(error) || !d->startPlayer(0))
        return nullptr;
    SongFacts& f = d->facts_;
    f.midi = true;
    f.lengthMs = d->timing_.lengthMs();
    f.exactLength = true;
    f.seekable = true;
    f.sampleRate = kMixRate;
    f.channels = 2;
    f.codecId = "midi";
    f.codec = "MIDI (" + std::to_string(d->timing_.tracks()) + " tracks)";
    return d;
}

bool FluidDecoder::loadSoundFont(std::string& error) {
    std::string path;
    if (soundFonts_ != nullptr) {
        soundFontGeneration_ = soundFonts_->generation();
        path = soundFonts_->path();
    }
    if (path.empty()) {
        error = "no soundfont for MIDI";
        return false;
    }
    const int id = fluid_synth_sfload(synth_.get(), path.c_str(), 1);
    if (id == FLUID_FAILED) {
        error = "the soundfont " + path + " cannot be loaded";
        return false;
    }
    if (soundFont_ >= 0)
        fluid_synth_sfunload(synth_.get(), soundFont_, 1);
    soundFont_ = id;
    // The channels keep their programs and take them from the new soundfont.
    fluid_synth_program_reset(synth_.get());
    return true;
}

bool FluidDecoder::startPlayer(int64_t tick) {
    player_.reset();
    fluid_synth_system_reset(synth_.get());
    player_.reset(new_fluid_player(synth_.get()));
    if (!player_ ||
        fluid_player_add_mem(player_.get(), file_.data() + timing_.offset(), timing_.size()) != FLUID_OK ||
        fluid_player_play(player_.get()) != FLUID_OK)
        return false;
    pendingTick_ = std::min<int64_t>(tick, INT32_MAX);
    tailFrames_ = 0;
    return true;
}

std::size_t FluidDecoder::read(float* out, std::size_t maxFrames) {
    if (soundFonts_ != nullptr && soundFonts_->generation() != soundFontGeneration_) {
        std::string error;
        loadSoundFont(error); // on failure the old soundfont keeps playing
    }
    if (pendingTick_ > 0) {
        // The player parses the file at its first turn and only then knows where a tick lies: give it one
        // block of the start (thrown away), then move.
        float scratch[2 * 64];
        fluid_synth_write_float(synth_.get(), 64, scratch, 0, 2, scratch, 1, 2);
        const bool moved = fluid_player_seek(player_.get(), static_cast<int>(pendingTick_)) == FLUID_OK;
        pendingTick_ = 0;
        if (!moved)
            return 0;
    }
    if (fluid_player_get_status(player_.get()) == FLUID_PLAYER_DONE) {
        // The last event has passed: let what still sounds ring out, then end.
        if (tailFrames_ >= kMaxTailFrames || fluid_synth_get_active_voice_count(synth_.get()) == 0)
            return 0;
        maxFrames = std::min<std::size_t>(maxFrames, static_cast<std::size_t>(kMaxTailFrames - tailFrames_));
        tailFrames_ += static_cast<int64_t>(maxFrames);
    }
    const int n = static_cast<int>(maxFrames);
    if (fluid_synth_write_float(synth_.get(), n, out, 0, 2, out, 1, 2) != FLUID_OK)
        return 0;
    return maxFrames;
}

bool FluidDecoder::seek(int64_t ms) {
    return startPlayer(timing_.msToTick(std::max<int64_t>(ms, 0)));
}

} // namespace tarnel::layer::midi
