#include "mixer.h"

#include "mix_format.h"
#include "song.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace tarnel::layer {
namespace {

// Balance: the far side is turned down, the near side stays as it is.
void PanGains(float gain, float pan, float& left, float& right) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    left = gain * std::min(1.0f, 1.0f - p);
    right = gain * std::min(1.0f, 1.0f + p);
}

} // namespace

Mixer::Mixer() : scratch_(static_cast<std::size_t>(kMixPeriodFrames) * 8 * kMixChannels) {}

Mixer::Voice* Mixer::find(Song* song) {
    for (Voice& v : voices_)
        if (v.song.load() == song)
            return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(Song* song) const {
    for (const Voice& v : voices_)
        if (v.song.load() == song)
            return &v;
    return nullptr;
}

bool Mixer::add(Song* song, float gain, float pan, bool paused) {
    Voice* v = find(nullptr);
    if (v == nullptr)
        return false;
    v->gain.store(gain);
    v->pan.store(pan);
    v->paused.store(paused);
    v->generation.fetch_add(1);
    v->song.store(song); // publishes the settings above
    return true;
}

void Mixer::remove(Song* song) {
    Voice* v = find(song);
    if (v == nullptr)
        return;
    v->song.store(nullptr);
    // A render pass that began before the store may still use the song: wait for it to end (at most one
    // period, usually nothing because the pass is over).
    const uint64_t e = epoch_.load();
    if ((e & 1) != 0)
        while (epoch_.load() == e)
            std::this_thread::yield();
}

void Mixer::setGain(Song* song, float gain) {
    if (Voice* v = find(song))
        v->gain.store(gain);
}

void Mixer::setPan(Song* song, float pan) {
    if (Voice* v = find(song))
        v->pan.store(pan);
}

void Mixer::setPaused(Song* song, bool paused) {
    if (Voice* v = find(song))
        v->paused.store(paused);
}

bool Mixer::paused(Song* song) const {
    const Voice* v = find(song);
    return v != nullptr && v->paused.load();
}

void Mixer::setSpectrum(bool on) {
    if (on && tapOwner_ == nullptr) {
        tapOwner_ = std::make_unique<SpectrumTap>(kVoices);
        tap_.store(tapOwner_.get(), std::memory_order_release);
    }
    if (tapOwner_ != nullptr)
        tapOwner_->setOn(on);
}

int Mixer::voiceOf(Song* song) const {
    for (int i = 0; i < kVoices; ++i)
        if (voices_[static_cast<std::size_t>(i)].song.load() == song)
            return i;
    return -1;
}

int Mixer::playing() const {
    int n = 0;
    for (const Voice& v : voices_)
        n += v.song.load() != nullptr ? 1 : 0;
    return n;
}

int64_t Mixer::audibleFrame() const {
    return rendered_.load() - latency_.load();
}

void Mixer::render(float* out, std::size_t frames, int64_t latencyFrames) {
    epoch_.fetch_add(1);
    latency_.store(latencyFrames, std::memory_order_relaxed);
    std::memset(out, 0, frames * kMixChannels * sizeof(float));
    const int64_t cycleStart = rendered_.load(std::memory_order_relaxed);
    const std::size_t room = scratch_.size() / kMixChannels;
    SpectrumTap* tap = tap_.load(std::memory_order_acquire);
    if (tap != nullptr && !tap->on())
        tap = nullptr;
    if (tap != nullptr)
        for (int voice = 0; voice < kVoices; ++voice)
            for (std::size_t i = 0; i < frames; ++i)
                tap->put(voice, cycleStart + static_cast<int64_t>(i), 0.0f);

    for (int voice = 0; voice < kVoices; ++voice) {
        Voice& v = voices_[static_cast<std::size_t>(voice)];
        Song* song = v.song.load();
        if (song == nullptr)
            continue;
        const uint32_t generation = v.generation.load();
        if (generation != v.seenGeneration) {
            // A new song fades in from silence over one ramp.
            v.seenGeneration = generation;
            v.left = v.right = 0;
        }
        song->applySeek(cycleStart);
        const bool paused = v.paused.load();
        float targetLeft = 0;
        float targetRight = 0;
        if (!paused)
            PanGains(v.gain.load(), v.pan.load(), targetLeft, targetRight);
        // A paused song still plays its ramp down to silence, then stops taking audio.
        if (paused && v.left == 0 && v.right == 0)
            continue;

        std::size_t done = 0;
        while (done < frames) {
            const std::size_t want = std::min(frames - done, room);
            const std::size_t got =
                song->pull(scratch_.data(), want, cycleStart + static_cast<int64_t>(done));
            const float stepLeft = (targetLeft - v.left) / kRampFrames;
            const float stepRight = (targetRight - v.right) / kRampFrames;
            const float* in = scratch_.data();
            float* o = out + done * kMixChannels;
            for (std::size_t i = 0; i < got; ++i) {
                if (v.left != targetLeft) {
                    v.left =
                        std::abs(targetLeft - v.left) <= std::abs(stepLeft) ? targetLeft : v.left + stepLeft;
                }
                if (v.right != targetRight) {
                    v.right = std::abs(targetRight - v.right) <= std::abs(stepRight) ? targetRight
                                                                                     : v.right + stepRight;
                }
                o[2 * i] += in[2 * i] * v.left;
                o[2 * i + 1] += in[2 * i + 1] * v.right;
                if (tap != nullptr)
                    tap->put(voice, cycleStart + static_cast<int64_t>(done + i),
                             0.5f * (in[2 * i] * v.left + in[2 * i + 1] * v.right));
            }
            if (got < want) {
                // Nothing more right now (end of song or decoder behind): settle the ramp so a paused song
                // does not keep waiting for audio to ramp down with.
                if (paused)
                    v.left = v.right = 0;
                break;
            }
            done += got;
        }
    }
    for (std::size_t i = 0; i < frames * kMixChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (tap != nullptr)
        for (std::size_t i = 0; i < frames; ++i)
            tap->put(SpectrumTap::kMix, cycleStart + static_cast<int64_t>(i),
                     0.5f * (out[2 * i] + out[2 * i + 1]));
    rendered_.fetch_add(static_cast<int64_t>(frames), std::memory_order_relaxed);
    epoch_.fetch_add(1);
}

} // namespace tarnel::layer
