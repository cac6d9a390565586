#include "song.h"

#include "mix_format.h"
#include "tarnel_layer.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace tarnel::layer {
namespace {

// Read-ahead per song: about 2.4 s. Of it the mixer keeps what it may still have to play again (up to
// kKeptFrames, what the output may throw away), a seek keeps kSeekReserve for the audio from the new place,
// and the decoder tops up the rest in steps of at least 0.84 s: a playing song wakes its thread about 1.2
// times a second, a paused one (full ring) not at all, and never holds less than 0.8 s decoded ahead. Each
// wake-up costs more than the decoding it starts would alone (caches and the core's clock gone cold), so
// fewer, longer turns make the thread cheaper.
constexpr std::size_t kRingFrames = 106496;
// An internet stream keeps about 4.5 s: the network delivers in bursts and stalls.
constexpr std::size_t kStreamRingFrames = 196608;
// Marks kept per song: more than the read-ahead holds of chunks.
constexpr std::size_t kMaxMarks = 128;
constexpr std::size_t kRefillFrames = 36864;
// A decoder writes straight into the ring, at most this much (0.19 s) at once, so that whole decoded frames
// of most formats are converted in place; backends with a clock of their own (tracker modules) read in
// steps of kChunkFrames, so that their marks stay 46 ms apart, and so do internet streams, which deliver in
// real time and would keep a read waiting.
constexpr std::size_t kReadFrames = 8192;
constexpr std::size_t kChunkFrames = 2048;
// A seek decodes this much (0.33 s) from the new place before the mixer goes there: more than the output
// asks for at once after throwing its buffer away, so the new place plays without a gap.
constexpr std::size_t kSeekPrefillFrames = 14336;
constexpr std::size_t kSeekReserve = kSeekPrefillFrames + kChunkFrames;
// A file counts as loaded once this much (0.37 s) is decoded, or all of it: more than the output takes at
// once, so playback starts without a gap. A stream starts after 93 ms.
constexpr std::size_t kPrefillFrames = 16384;
constexpr std::size_t kStreamPrefillFrames = 4096;

} // namespace

Song::Song(int32_t handle, int kind, DecoderRequest request, Diagnostics& diagnostics)
    : handle_(handle), kind_(kind), request_(std::move(request)), diagnostics_(diagnostics),
      ring_(kind == VOSSLAYER_KIND_URL ? kStreamRingFrames : kRingFrames, kMixChannels) {
    separation_.store(request_.stereoSeparation);
}

Song::~Song() {
    cancel_.store(true);
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    wakeThread();
    if (thread_.joinable())
        thread_.join();
}

void Song::start() {
    thread_ = std::thread([this] { run(); });
}

void Song::setState(LoadState state) {
    {
        const std::lock_guard lock(mutex_);
        state_.store(state, std::memory_order_release);
    }
    wake_.notify_all();
}

LoadState Song::waitLoaded() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return state_.load() != LoadState::Loading; });
    return state_.load();
}

LoadState Song::waitLoadedFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, limit, [this] { return state_.load() != LoadState::Loading; });
    return state_.load();
}

void Song::run() {
    pthread_setname_np(pthread_self(), "tarnel-song"); // seen in profiles, top and /proc
    DecoderRequest request = request_;
    request.cancel = &cancel_;
    std::string error;
    decoder_ = OpenDecoder(kind_, request, error);
    if (decoder_ == nullptr) {
        diagnostics_.line("cannot load " + request_.path + ": " + error);
        setState(LoadState::Failed);
        return;
    }
    facts_ = decoder_->facts();
    lengthMs_.store(facts_.lengthMs);
    {
        const std::lock_guard lock(liveMutex_);
        liveFacts_ = facts_;
    }

    const std::size_t prefill = kind_ == VOSSLAYER_KIND_URL ? kStreamPrefillFrames : kPrefillFrames;
    // Once woken with room for a refill, the thread fills the ring up to the seek reserve before it sleeps
    // again, so that it wakes once per refill step, not once per output period.
    bool toppingUp = false;
    for (;;) {
        const uint32_t seen = wakeups_.load(std::memory_order_acquire);
        {
            std::unique_lock lock(mutex_);
            if (stop_)
                return;
            if (seekRequested_ != seekHandled_) {
                const uint32_t request = seekRequested_;
                const int64_t ms = seekMs_;
                lock.unlock();
                performSeek(request, ms);
                continue;
            }
        }
        if (ended_ && looping_.load() && endFrame_.load(std::memory_order_acquire) < 0) {
            // Looping was switched on after the last frame was decoded but before the mixer reached it: go
            // on after that frame (from the loop point), so nothing buffered is thrown away.
            ended_ = false;
            endCounter_.store(kNoEnd, std::memory_order_release);
        }
        if (toppingUp && ring_.freeFrames() < kSeekReserve + kChunkFrames)
            toppingUp = false;
        if (ended_ || (!toppingUp && !hasRoom())) {
            // Sleep until a command comes or the mixer has made room: no polling.
            toppingUp = false;
            if (!ended_) {
                waitingForRoom_.store(true);
                std::atomic_thread_fence(std::memory_order_seq_cst);
                if (hasRoom()) {
                    waitingForRoom_.store(false);
                    continue;
                }
            }
            wakeups_.wait(seen, std::memory_order_acquire);
            continue;
        }
        toppingUp = true;
        // The seek reserve stays free.
        const std::size_t free = ring_.freeFrames();
        if (!produce(free > kSeekReserve ? free - kSeekReserve : 0)) {
            // Nothing could be decoded at all: not a song.
            diagnostics_.line("cannot load " + request_.path + ": no audio could be decoded");
            setState(LoadState::Failed);
            return;
        }
        if (state_.load() == LoadState::Loading && (ring_.filled() >= prefill || ended_)) {
            diagnostics_.line("loaded " + request_.path + " (" + facts_.codecId + ", " +
                              std::to_string(facts_.sampleRate) + " Hz, " + std::to_string(facts_.channels) +
                              " ch, " + std::to_string(lengthMs_.load()) + " ms)");
            setState(LoadState::Ready);
        }
    }
}

// Decodes at most `limit` frames straight into the ring; false when the song turned out to hold no audio.
bool Song::produce(std::size_t limit) {
    const bool loopsItself = decoder_->loop(looping_.load());
    if (const int separation = separation_.load(); separation >= 0)
        decoder_->setStereoSeparation(separation);
    const TimeMark mark = decoder_->timeMark();
    std::size_t room = 0;
    float* const at = ring_.writeSpace(room);
    room = std::min({room, limit, mark.ms >= 0 || facts_.live ? kChunkFrames : kReadFrames});
    if (room == 0)
        return true;
    const std::size_t frames = decoder_->read(at, room);
    if (mark.ms >= 0 || facts_.live) {
        SongFacts tags;
        const bool changed = facts_.live && decoder_->takeTagUpdate(tags);
        const std::lock_guard lock(liveMutex_);
        if (mark.ms >= 0) {
            if (marks_.size() >= kMaxMarks)
                marks_.erase(marks_.begin());
            marks_.push_back({producedFrames_, mark});
        }
        if (changed)
            liveFacts_ = tags;
    }
    if (frames == 0) {
        if (decodedTotal_ == 0)
            return false;
        if (fromStart_ && producedFrames_ > 0 && !facts_.live)
            lengthMs_.store(FramesToMs(producedFrames_)); // now it is exact
        if (looping_.load() && !loopsItself && decoder_->seek(0)) {
            producedFrames_ = 0;
            fromStart_ = true;
            return true;
        }
        ended_ = true;
        endCounter_.store(ring_.writeCounter(), std::memory_order_release);
        return true;
    }
    producedFrames_ += static_cast<int64_t>(frames);
    decodedTotal_ += static_cast<int64_t>(frames);
    ring_.commit(frames);
    return true;
}

void Song::wakeThread() {
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeups_.notify_one();
}

bool Song::hasRoom() const {
    const bool loaded = state_.load() != LoadState::Loading;
    return ring_.freeFrames() >= kSeekReserve + (loaded ? kRefillFrames : 1);
}

void Song::performSeek(uint32_t request, int64_t ms) {
    const bool moved = decoder_->seek(ms);
    if (!moved)
        diagnostics_.line("seek to " + std::to_string(ms) + " ms failed in " + request_.path);
    const int64_t base = MsToFrames(ms);
    uint64_t from = 0;
    if (moved) {
        {
            const std::lock_guard lock(liveMutex_);
            marks_.clear();
        }
        producedFrames_ = base;
        ended_ = false;
        fromStart_ = ms == 0;
        endCounter_.store(kNoEnd, std::memory_order_release);
        {
            const std::lock_guard attachLock(attachMutex_);
            // Nobody reads the ring yet: throw the stale audio away here, so the song starts without a gap.
            if (!attached_)
                ring_.reset();
        }
        // Decode ahead from the new place (into the room kept for this) before the mixer goes there, so the
        // seek is heard without a gap. Another seek or the end of the song stops this early.
        from = ring_.writeCounter();
        while (ring_.writeCounter() - from < kSeekPrefillFrames && !ended_ && ring_.freeFrames() > 0 &&
               !cancel_.load() && requestedSeek_.load() == request)
            if (!produce(kSeekPrefillFrames - (ring_.writeCounter() - from)))
                break;
    }
    {
        const std::lock_guard markLock(markMutex_);
        mark_.counter = moved ? from : ring_.readCounter();
        mark_.baseFrames = moved ? base : consumedFrames_.load();
        mark_.request = request;
        markSeq_.fetch_add(1, std::memory_order_release);
    }
    {
        const std::lock_guard lock(mutex_);
        seekHandled_ = request;
    }
    wake_.notify_all();
}

bool Song::waitSeekReady(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, limit, [this] { return seekHandled_ == seekRequested_ || stop_; });
}

bool Song::requestSeek(int64_t ms) {
    if (loadState() != LoadState::Ready || !facts_.seekable || ms < 0)
        return false;
    const int64_t length = lengthMs();
    if (length > 0 && ms > length)
        return false;
    {
        const std::lock_guard lock(mutex_);
        ++seekRequested_;
        seekMs_ = ms;
        requestedSeekMs_.store(ms);
        requestedSeek_.store(seekRequested_);
    }
    wakeThread();
    return true;
}

void Song::setLooping(bool loop) {
    looping_.store(loop);
    wakeThread();
    // A song whose end the mixer has reached waits for a seek to start again; looping it means going back to
    // the start. One whose end is only decoded goes on after it on its own thread.
    if (loop && endCounter_.load() != kNoEnd && endFrame_.load(std::memory_order_acquire) >= 0)
        requestSeek(0);
}

void Song::attach() {
    {
        const std::lock_guard lock(attachMutex_);
        attached_ = true;
    }
    wakeThread();
}

SongFacts Song::liveFacts() const {
    const std::lock_guard lock(liveMutex_);
    return liveFacts_;
}

void Song::setStereoSeparation(int percent) {
    separation_.store(std::clamp(percent, 0, 200));
}

int Song::fillPercent() const {
    if (loadState() != LoadState::Ready)
        return 0;
    return static_cast<int>(ring_.filled() * 100 / ring_.capacity());
}

int64_t Song::audibleSongFrame(int64_t audibleFrame) const {
    const int64_t lag = std::max<int64_t>(0, consumedStamp_.load() - audibleFrame);
    return std::max(consumedFrames_.load() - lag, floorFrames_.load());
}

std::optional<TimeMark> Song::timeMarkAt(int64_t audibleFrame) const {
    if (requestedSeek_.load() != appliedSeek_.load())
        return std::nullopt;
    const int64_t frame = audibleSongFrame(audibleFrame);
    const std::lock_guard lock(liveMutex_);
    const StampedMark* found = nullptr;
    for (const StampedMark& m : marks_) {
        if (m.frame > frame)
            break;
        found = &m;
    }
    if (found == nullptr)
        return std::nullopt;
    TimeMark mark = found->mark;
    mark.ms += FramesToMs(frame - found->frame);
    return mark;
}

int64_t Song::positionMs(int64_t audibleFrame) const {
    const uint32_t requested = requestedSeek_.load();
    if (requested != appliedSeek_.load())
        return requestedSeekMs_.load();
    int64_t ms = FramesToMs(audibleSongFrame(audibleFrame));
    const int64_t length = lengthMs();
    if (length > 0) {
        if (looping())
            ms %= length;
        ms = std::min(ms, length);
    }
    return ms;
}

bool Song::applySeek(int64_t cycleStart) {
    if (markSeq_.load(std::memory_order_acquire) == seenMarkSeq_ || !markMutex_.try_lock())
        return false;
    const SeekMark mark = mark_;
    seenMarkSeq_ = markSeq_.load(std::memory_order_relaxed);
    markMutex_.unlock();
    uint64_t at = ring_.readCounter();
    if (at < mark.counter) {
        ring_.skipTo(mark.counter);
        at = mark.counter;
    }
    seekCounter_ = mark.counter;
    consumedFrames_.store(mark.baseFrames + static_cast<int64_t>(at - mark.counter));
    consumedStamp_.store(cycleStart);
    floorFrames_.store(mark.baseFrames);
    endFrame_.store(-1, std::memory_order_release);
    appliedSeek_.store(mark.request);
    return true;
}

std::size_t Song::pull(float* out, std::size_t frames, int64_t cycleStart) {
    const std::size_t n = ring_.read(out, frames);
    // The stamp says when the last frame taken is heard: a song that has nothing to give keeps it.
    if (n > 0) {
        consumedFrames_.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed);
        consumedStamp_.store(cycleStart + static_cast<int64_t>(n), std::memory_order_relaxed);
    }
    if (n < frames) {
        const uint64_t end = endCounter_.load(std::memory_order_acquire);
        if (end != kNoEnd && ring_.readCounter() >= end) {
            if (endFrame_.load(std::memory_order_relaxed) < 0)
                endFrame_.store(cycleStart + static_cast<int64_t>(n), std::memory_order_release);
        } else if (loadState() == LoadState::Ready) {
            underruns_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return n;
}

bool Song::rewind(Cursor at, int64_t deviceFrame) {
    const bool beforeSeek = at.counter < seekCounter_;
    if (beforeSeek)
        at = {seekCounter_, floorFrames_.load()};
    ring_.rewindTo(at.counter);
    const uint64_t now = ring_.readCounter();
    consumedFrames_.store(at.frames + static_cast<int64_t>(now) - static_cast<int64_t>(at.counter));
    consumedStamp_.store(deviceFrame);
    if (endFrame_.load(std::memory_order_relaxed) > deviceFrame)
        endFrame_.store(-1, std::memory_order_release);
    return !beforeSeek;
}

void Song::keepFrom(uint64_t counter) {
    ring_.keepFrom(std::max(counter, seekCounter_));
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waitingForRoom_.load(std::memory_order_relaxed) && hasRoom()) {
        waitingForRoom_.store(false);
        wakeThread();
    }
}

} // namespace tarnel::layer
