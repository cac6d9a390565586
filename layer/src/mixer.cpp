/*
 * Mixes the songs of a fixed array of voice slots into one output period. The control thread adds
 * and removes songs and sets gain, pan and pause through atomics; the output thread's render pulls
 * each song through a scratch buffer and ramps the gains toward their targets so changes never
 * jump. Each voice also keeps a ring of Steps recording which song position filled each span of
 * output frames. keepForRewind uses that ring to tell the song how much played audio to keep, and
 * rewind uses it to move the output timeline back. epoch_ is odd while render or rewind runs, so
 * remove can wait for a pass to finish, and a seqlock publishes the audible-frame clock.
 */
#include "mixer.h"

#include "mix_format.h"
#include "song.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace tarnel::layer {
namespace {

// Balance: the far side is turned down, the near side stays as it is.
void PanGains(float gain, float pan, float& left, float& right) {
    // Example: pan 0.5 gives left = 0.5 * gain and right = gain; at pan 0 both sides keep the full
    // gain.
    const float p = std::clamp(pan, -1.0f, 1.0f);
    left = gain * std::min(1.0f, 1.0f - p);
    right = gain * std::min(1.0f, 1.0f + p);
}

} // namespace

// Room for eight periods of stereo frames; mixVoice pulls larger spans in pieces of this size.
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
    // The first empty slot; false when all kVoices are in use.
    Voice* v = find(nullptr);
    if (v == nullptr)
        return false;
    v->gain.store(gain);
    v->pan.store(pan);
    v->paused.store(paused);
    // The generation bump makes render treat the slot as fresh, even if the same Song pointer
    // returns. It then resets gains and history.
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
    // An odd epoch means a pass is running and may have loaded the song before the store. An even
    // one means any later pass will load the null.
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
    // The tap is created on first use and kept for the Mixer's life; the release store pairs with
    // render's acquire load.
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

namespace {

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Wakes threads waiting on events_ (render calls this when a song ended or ran dry).
void Mixer::poke() {
    events_.fetch_add(1, std::memory_order_release);
    events_.notify_all();
}

// Seqlock writer: the sequence is odd while the two values change.
void Mixer::setClock(int64_t audible) {
    clockSeq_.fetch_add(1, std::memory_order_acq_rel);
    clockFrame_.store(audible, std::memory_order_relaxed);
    clockTime_.store(SteadyNs(), std::memory_order_relaxed);
    clockSeq_.fetch_add(1, std::memory_order_release);
}

// Retries while a write is in progress (odd sequence) or the sequence changed during the read.
int64_t Mixer::audibleFrame() const {
    int64_t frame = 0;
    int64_t at = 0;
    for (;;) {
        const uint32_t seq = clockSeq_.load(std::memory_order_acquire);
        frame = clockFrame_.load(std::memory_order_relaxed);
        at = clockTime_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((seq & 1) == 0 && clockSeq_.load(std::memory_order_relaxed) == seq)
            break;
        std::this_thread::yield();
    }
    // The device plays on between the output's requests; it never plays what was not rendered yet.
    const int64_t elapsed = std::max<int64_t>(0, SteadyNs() - at) * kMixRate / 1000000000;
    return std::max(frame, std::min(frame + elapsed, rendered_.load()));
}

// Starts a new newest Step (age 0) for the output span at the song's current position, with zero
// gains and nothing taken. The oldest entry is overwritten once kSteps are held.
void Mixer::recordSilence(Voice& v, Song* song, int64_t start, int64_t frames) {
    const Song::Cursor cursor = song->cursor();
    v.steps[static_cast<std::size_t>(v.stepNext)] =
        Step{start, frames, cursor.counter, cursor.frames, 0, 0, 0, 0, 0};
    v.stepNext = (v.stepNext + 1) % kSteps;
    v.stepCount = std::min(v.stepCount + 1, kSteps);
}

// Records a Step for output frames [from, to) and fills in its gains and frames taken. It returns
// true only if the song ran dry and, in this call, either reached its end or has underruns.
bool Mixer::mixVoice(int voice, Voice& v, Song* song, float* out, std::size_t from, std::size_t to,
                     float targetLeft, float targetRight, SpectrumTap* tap) {
    const int64_t cycleStart = rendered_.load(std::memory_order_relaxed);
    recordSilence(v, song, cycleStart + static_cast<int64_t>(from), static_cast<int64_t>(to - from));
    Step& step = v.step(0);
    step.left = step.leftAfter = v.left;
    step.right = step.rightAfter = v.right;
    const int64_t endBefore = song->endFrame();
    const std::size_t room = scratch_.size() / kMixChannels;
    // True only for the ramp-down of a pausing voice.
    const bool paused = targetLeft == 0 && targetRight == 0 && v.paused.load();
    bool dry = false;
    std::size_t done = from;
    while (done < to) {
        const std::size_t want = std::min(to - done, room);
        const std::size_t got = song->pull(scratch_.data(), want, cycleStart + static_cast<int64_t>(done));
        // A full ramp covers the whole gap to the target in kRampFrames frames, whatever the gap
        // is.
        const float stepLeft = (targetLeft - v.left) / kRampFrames;
        const float stepRight = (targetRight - v.right) / kRampFrames;
        const float* in = scratch_.data();
        float* o = out + done * kMixChannels;
        if (v.left == targetLeft && v.right == targetRight && tap == nullptr) {
            // At its volume and nobody listening in: a plain multiply-add the compiler vectorises.
            const float gl = v.left;
            const float gr = v.right;
            for (std::size_t i = 0; i < got; ++i) {
                o[2 * i] += in[2 * i] * gl;
                o[2 * i + 1] += in[2 * i + 1] * gr;
            }
        } else {
            for (std::size_t i = 0; i < got; ++i) {
                // Snapping to the target once within one step lands on it exactly, so later pieces
                // take the fast path.
                if (v.left != targetLeft)
                    v.left =
                        std::abs(targetLeft - v.left) <= std::abs(stepLeft) ? targetLeft : v.left + stepLeft;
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
        }
        // `got` may fall short of the span; the frames it leaves out stay silent, and rewind
        // relies on this count.
        step.got += static_cast<int64_t>(got);
        if (got < want) {
            // Nothing more right now (end of song or decoder behind): settle the ramp so a paused song
            // does not keep waiting for audio to ramp down with.
            if (paused)
                v.left = v.right = 0;
            dry = true;
            break;
        }
        done += got;
    }
    // The gains at the end of the span, which rewind restores when it lands past the ramp.
    step.leftAfter = v.left;
    step.rightAfter = v.right;
    return dry && ((endBefore < 0 && song->endFrame() >= 0) || song->hasUnderruns());
}

// Tells the song the oldest position a later rewind may need. Example: a Step starting at output
// frame 1000 with counter 5000 and 300 frames taken, with the horizon at 1100, keeps from 5100.
void Mixer::keepForRewind(Voice& v, Song* song) const {
    if (v.stepCount == 0)
        return;
    // The oldest audio that may still be taken back: from the step that holds the horizon on.
    const int64_t horizon = rendered_.load(std::memory_order_relaxed) - kKeptFrames;
    // When no Step reaches back to the horizon, the oldest one bounds what is kept.
    const Step* kept = &v.step(v.stepCount - 1);
    for (int age = 0; age < v.stepCount; ++age) {
        const Step& s = v.step(age);
        if (s.start <= horizon) {
            kept = &s;
            break;
        }
    }
    const int64_t into = std::clamp<int64_t>(horizon - kept->start, 0, kept->got);
    song->keepFrom(kept->counter + static_cast<uint64_t>(into));
}

// Bumps epoch_ to odd for the pass, clears the output, and sets the clock to the frame the device
// plays now (cycleStart minus the latency).
void Mixer::render(float* out, std::size_t frames, int64_t latencyFrames) {
    epoch_.fetch_add(1);
    std::memset(out, 0, frames * kMixChannels * sizeof(float));
    const int64_t cycleStart = rendered_.load(std::memory_order_relaxed);
    setClock(cycleStart - latencyFrames);
    SpectrumTap* tap = tap_.load(std::memory_order_acquire);
    if (tap != nullptr && !tap->on())
        tap = nullptr;
    // Zeros first, so voices that do not play this period still report silence for every frame.
    if (tap != nullptr)
        for (int voice = 0; voice < kVoices; ++voice)
            for (std::size_t i = 0; i < frames; ++i)
                tap->put(voice, cycleStart + static_cast<int64_t>(i), 0.0f);

    bool news = false;
    for (int voice = 0; voice < kVoices; ++voice) {
        Voice& v = voices_[static_cast<std::size_t>(voice)];
        Song* song = v.song.load();
        if (song == nullptr)
            continue;
        const uint32_t generation = v.generation.load();
        // Fresh means the first pass since add(): its gains and history belong to no earlier song.
        const bool fresh = generation != v.seenGeneration;
        if (fresh) {
            v.seenGeneration = generation;
            v.left = v.right = 0;
            v.stepCount = v.stepNext = 0;
            v.startFrame = cycleStart;
        }
        const bool paused = v.paused.load();
        float targetLeft = 0;
        float targetRight = 0;
        if (!paused)
            PanGains(v.gain.load(), v.pan.load(), targetLeft, targetRight);
        if (fresh && !song->seekPending() && song->cursor().frames == 0) {
            // A song that starts at its beginning starts at its volume: its first frame follows whatever
            // played before sample by sample (continuous playback). Started anywhere else, it fades in from
            // silence over one ramp.
            v.left = targetLeft;
            v.right = targetRight;
        }
        std::size_t at = 0;
        // Fades out over one ramp, or over the whole period when that is shorter.
        if (song->seekPending() && (v.left != 0 || v.right != 0)) {
            // Fade the old place out over one ramp before going to the new one, so a seek never clicks.
            at = std::min<std::size_t>(frames, kRampFrames);
            news |= mixVoice(voice, v, song, out, 0, at, 0, 0, tap);
            v.left = v.right = 0;
        }
        // The seek takes effect at the output frame right after the fade-out; a true result makes
        // the new place fade in from silence.
        if (song->applySeek(cycleStart + static_cast<int64_t>(at)))
            v.left = v.right = 0;
        // A paused song still plays its ramp down to silence, then stops taking audio.
        if (paused) {
            std::size_t end = at;
            if (v.left != 0 || v.right != 0) {
                end = std::min<std::size_t>(frames, at + kRampFrames);
                news |= mixVoice(voice, v, song, out, at, end, 0, 0, tap);
                // A ramp cut short by the period's end resumes from the current gains next period.
                if (end - at == kRampFrames)
                    v.left = v.right = 0;
            }
            // The silent rest is recorded, so every output frame has a Step for rewind.
            if (end < frames)
                recordSilence(v, song, cycleStart + static_cast<int64_t>(end),
                              static_cast<int64_t>(frames - end));
            continue;
        }
        if (at < frames)
            news |= mixVoice(voice, v, song, out, at, frames, targetLeft, targetRight, tap);
    }
    // Hard clip after all voices are summed.
    for (std::size_t i = 0; i < frames * kMixChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (tap != nullptr)
        for (std::size_t i = 0; i < frames; ++i)
            tap->put(SpectrumTap::kMix, cycleStart + static_cast<int64_t>(i),
                     0.5f * (out[2 * i] + out[2 * i + 1]));
    // Advanced before keepForRewind, which measures the horizon from the new total.
    rendered_.fetch_add(static_cast<int64_t>(frames), std::memory_order_relaxed);
    for (Voice& v : voices_)
        if (Song* song = v.song.load(); song != nullptr && v.seenGeneration == v.generation.load())
            keepForRewind(v, song);
    epoch_.fetch_add(1);
    if (news)
        poke();
}

// Takes the output timeline back by `frames`, but only if every voice that started before the
// target still has history reaching it. Otherwise nothing changes and it returns false.
bool Mixer::rewind(int64_t frames) {
    if (frames <= 0)
        return true;
    epoch_.fetch_add(1);
    const int64_t target = rendered_.load(std::memory_order_relaxed) - frames;
    bool covered = true;
    for (const Voice& v : voices_) {
        if (v.song.load() == nullptr || v.stepCount == 0 || v.seenGeneration != v.generation.load() ||
            v.startFrame >= target)
            continue;
        // Voices started at or after the target are exempt: they restart from their beginning.
        covered = covered && v.step(v.stepCount - 1).start <= target;
    }
    if (covered) {
        for (Voice& v : voices_) {
            Song* song = v.song.load();
            if (song == nullptr || v.stepCount == 0 || v.seenGeneration != v.generation.load())
                continue;
            if (v.startFrame >= target) {
                // Started after that moment: start again from its beginning, right then.
                const Step& first = v.step(v.stepCount - 1);
                song->rewind({first.counter, first.songFrames}, target);
                // With the gains it started with (its volume when it started at its beginning).
                v.left = first.left;
                v.right = first.right;
                v.stepCount = v.stepNext = 0;
                v.startFrame = target;
                continue;
            }
            int age = 0;
            // The newest Step starting at or before the target; the coverage check above makes
            // sure one exists.
            while (v.step(age).start > target)
                ++age;
            Step& s = v.step(age);
            const int64_t into = target - s.start;
            const int64_t took = std::min(into, s.got);
            // Inside a Step's first kRampFrames the gains are taken from its start, and beyond
            // them from its end.
            const bool afterRamp = into >= kRampFrames;
            v.left = afterRamp ? s.leftAfter : s.left;
            v.right = afterRamp ? s.rightAfter : s.right;
            if (!song->rewind({s.counter + static_cast<uint64_t>(took), s.songFrames + took}, target))
                v.left = v.right = 0; // it sought since: the new place fades in
            // Truncates this Step at the target and drops the `age` newer Steps by moving the
            // ring's write position back.
            s.frames = into;
            s.got = took;
            s.leftAfter = v.left;
            s.rightAfter = v.right;
            v.stepCount -= age;
            v.stepNext = (v.stepNext - age + kSteps) % kSteps;
        }
        // Output frames count from the target again, and the clock says the target is audible now.
        rendered_.store(target, std::memory_order_relaxed);
        setClock(target);
    }
    epoch_.fetch_add(1);
    return covered;
}

} // namespace tarnel::layer
