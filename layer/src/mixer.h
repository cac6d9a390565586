#pragma once

#include "output/render_source.h"
#include "spectrum/spectrum_tap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnel::layer {

class Song;

// Up to 16 songs mixed in float. The player's thread attaches songs and changes their volume, pan and pause
// state through atomics; the output thread renders without locks or allocation. Every change of gain becomes
// a short linear ramp so that even the player's 100 ms fade steps never click.
class Mixer final : public RenderSource {
public:
    static constexpr int kVoices = 16;
    static constexpr int kRampFrames = 240; // 5 ms

    Mixer();

    // ---- player's thread
    // Starts `song` (already attached and loaded); false when all voices are busy.
    bool add(Song* song, float gain, float pan, bool paused);
    // After remove() returns the output thread no longer touches the song.
    void remove(Song* song);
    void setGain(Song* song, float gain);
    void setPan(Song* song, float pan);
    void setPaused(Song* song, bool paused);
    bool paused(Song* song) const;
    int playing() const;
    // Device frame the listener hears now.
    // Device frames handed to the output so far: what the loudspeaker will play, whatever happens next.
    int64_t renderedFrame() const { return rendered_.load(); }
    int64_t audibleFrame() const;
    int64_t latencyFrames() const { return latency_.load(std::memory_order_relaxed); }
    // Keeps what is audible for the spectrum analysis while on; the tap exists from the first switch on.
    void setSpectrum(bool on);
    const SpectrumTap* spectrum() const { return tap_.load(std::memory_order_acquire); }
    // The voice that plays `song`, -1 when none.
    int voiceOf(Song* song) const;

    // ---- output thread
    void render(float* out, std::size_t frames, int64_t latencyFrames) override;

private:
    struct Voice {
        std::atomic<Song*> song{nullptr};
        std::atomic<uint32_t> generation{0};
        std::atomic<float> gain{0};
        std::atomic<float> pan{0};
        std::atomic<bool> paused{false};
        // Output thread only.
        uint32_t seenGeneration = 0;
        float left = 0; // current per-channel gain, ramped towards the target
        float right = 0;
    };

    Voice* find(Song* song);
    const Voice* find(Song* song) const;

    std::array<Voice, kVoices> voices_;
    std::vector<float> scratch_;
    std::atomic<uint64_t> epoch_{0};   // odd while a render pass runs
    std::atomic<int64_t> rendered_{0}; // device frames rendered so far
    std::atomic<int64_t> latency_{0};
    std::unique_ptr<SpectrumTap> tapOwner_;
    std::atomic<SpectrumTap*> tap_{nullptr};
};

} // namespace tarnel::layer
