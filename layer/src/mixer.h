#pragma once

#include "mix_format.h"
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
//
// The output buffers a few hundred milliseconds. So that a pause, a seek or a new song is heard at once, the
// output may throw its buffer away and take back what it had not played yet (rewind()): every voice remembers
// where in its song each stretch of rendered audio came from and goes back there, and the songs keep that
// audio in their rings until it can no longer be taken back.
class Mixer final : public RenderSource {
public:
    static constexpr int kVoices = 16;
    static constexpr int kRampFrames = kMixRate / 200; // 5 ms
    // How much rendered audio can be taken back: more than any output holds.
    static constexpr int64_t kKeptFrames = kMixRate * 2 / 5; // 0.4 s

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
    // Device frame the listener hears now: the output's latency at its last request, carried on by the clock.
    int64_t audibleFrame() const;
    // Keeps what is audible for the spectrum analysis while on; the tap exists from the first switch on.
    void setSpectrum(bool on);
    const SpectrumTap* spectrum() const { return tap_.load(std::memory_order_acquire); }
    // The voice that plays `song`, -1 when none.
    int voiceOf(Song* song) const;
    // Bumped when a song's end was rendered, a song ran dry or the output failed; waitable
    // (std::atomic::wait).
    const std::atomic<uint32_t>& events() const { return events_; }
    void poke();

    // ---- output thread
    void render(float* out, std::size_t frames, int64_t latencyFrames) override;
    bool rewind(int64_t frames) override;
    int64_t renderedFrames() const override { return rendered_.load(); }
    void outputFailed() override { poke(); }

private:
    // A stretch of rendered device frames of one voice and where in its song it came from.
    struct Step {
        int64_t start = 0;    // device frame
        int64_t frames = 0;   // device frames covered
        uint64_t counter = 0; // song's ring position at `start`
        int64_t songFrames = 0;
        int64_t got = 0; // frames taken from the song (the rest was silence)
        float left = 0, right = 0, leftAfter = 0, rightAfter = 0;
    };
    static constexpr int kSteps = 48;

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
        int64_t startFrame = 0; // device frame the song started at in this voice
        std::array<Step, kSteps> steps{};
        int stepCount = 0;
        int stepNext = 0;                 // where the next step goes
        const Step& step(int age) const { // 0 newest
            return steps[static_cast<std::size_t>((stepNext - 1 - age + kSteps) % kSteps)];
        }
        Step& step(int age) {
            return steps[static_cast<std::size_t>((stepNext - 1 - age + kSteps) % kSteps)];
        }
    };

    Voice* find(Song* song);
    const Voice* find(Song* song) const;
    // Mixes device frames [from, to) of this pass from the voice's song, ramping towards the target gains;
    // true when the song's end came or it ran dry.
    bool mixVoice(int voice, Voice& v, Song* song, float* out, std::size_t from, std::size_t to,
                  float targetLeft, float targetRight, SpectrumTap* tap);
    // Notes a stretch in which the voice took nothing from its song (paused).
    static void recordSilence(Voice& v, Song* song, int64_t start, int64_t frames);
    void keepForRewind(Voice& v, Song* song) const;
    void setClock(int64_t audible);

    std::array<Voice, kVoices> voices_;
    std::vector<float> scratch_;
    std::atomic<uint64_t> epoch_{0};   // odd while a render pass runs
    std::atomic<int64_t> rendered_{0}; // device frames rendered so far
    // Audible device frame at a moment (steady clock, ns), written by the output thread: a sequence lock.
    std::atomic<uint32_t> clockSeq_{0};
    std::atomic<int64_t> clockFrame_{0};
    std::atomic<int64_t> clockTime_{0};
    std::atomic<uint32_t> events_{0};
    std::unique_ptr<SpectrumTap> tapOwner_;
    std::atomic<SpectrumTap*> tap_{nullptr};
};

} // namespace tarnel::layer
