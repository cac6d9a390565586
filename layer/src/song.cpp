#include "song.h"

#include "mix_format.h"
#include "tarnel_layer.h"

#include <algorithm>
#include <chrono>

namespace tarnel::layer {
namespace {

// Read-ahead per song: about 0.7 s. The decoder tops it up in steps of at least 0.17 s, so a playing song
// wakes its thread only a few times a second, and a paused one (full ring) not at all.
constexpr std::size_t kRingFrames = 32768;
// An internet stream keeps about 4 s: the network delivers in bursts and stalls.
constexpr std::size_t kStreamRingFrames = 196608;
// Marks kept per song: more than the read-ahead holds of chunks.
constexpr std::size_t kMaxMarks = 128;
constexpr std::size_t kRefillFrames = 8192;
constexpr std::size_t kChunkFrames = 2048;
// A song counts as loaded once this much (85 ms) is decoded, or all of it: playback starts without a gap,
// and the decoder, many times faster than real time, stays ahead from there.
constexpr std::size_t kPrefillFrames = 4096;
constexpr auto kIdlePoll = std::chrono::milliseconds(20);

} // namespace

Song::Song(int32_t handle, int kind, DecoderRequest request, Diagnostics& diagnostics)
    : handle_(handle), kind_(kind), request_(std::move(request)), diagnostics_(diagnostics),
      chunk_(kChunkFrames * kMixChannels),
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

    for (;;) {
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
            const bool loaded = state_.load() != LoadState::Loading;
            const bool room = ring_.freeFrames() >= (loaded ? kRefillFrames : 1);
            if (ended_ || !room) {
                wake_.wait_for(lock, kIdlePoll);
                continue;
            }
        }
        if (!produce()) {
            // Nothing could be decoded at all: not a song.
            diagnostics_.line("cannot load " + request_.path + ": no audio could be decoded");
            setState(LoadState::Failed);
            return;
        }
        if (state_.load() == LoadState::Loading && (ring_.filled() >= kPrefillFrames || ended_)) {
            diagnostics_.line("loaded " + request_.path + " (" + facts_.codecId + ", " +
                              std::to_string(facts_.sampleRate) + " Hz, " + std::to_string(facts_.channels) +
                              " ch, " + std::to_string(lengthMs_.load()) + " ms)");
            setState(LoadState::Ready);
        }
    }
}

// Decodes or hands on one chunk; false when the song turned out to hold no audio at all.
bool Song::produce() {
    if (chunkAt_ == chunkFrames_) {
        chunkAt_ = 0;
        const bool loopsItself = decoder_->loop(looping_.load());
        if (const int separation = separation_.load(); separation >= 0)
            decoder_->setStereoSeparation(separation);
        const TimeMark mark = decoder_->timeMark();
        chunkFrames_ = decoder_->read(chunk_.data(), kChunkFrames);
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
        if (chunkFrames_ == 0) {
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
        producedFrames_ += static_cast<int64_t>(chunkFrames_);
        decodedTotal_ += static_cast<int64_t>(chunkFrames_);
    }
    chunkAt_ += ring_.write(&chunk_[chunkAt_ * kMixChannels], chunkFrames_ - chunkAt_);
    return true;
}

void Song::performSeek(uint32_t request, int64_t ms) {
    const bool moved = decoder_->seek(ms);
    if (!moved)
        diagnostics_.line("seek to " + std::to_string(ms) + " ms failed in " + request_.path);
    const int64_t base =
        moved ? MsToFrames(ms) : producedFrames_ - static_cast<int64_t>(chunkFrames_ - chunkAt_);
    if (moved) {
        {
            const std::lock_guard lock(liveMutex_);
            marks_.clear();
        }
        chunkAt_ = chunkFrames_ = 0;
        producedFrames_ = MsToFrames(ms);
        ended_ = false;
        fromStart_ = ms == 0;
        endCounter_.store(kNoEnd, std::memory_order_release);
    }
    {
        const std::lock_guard attachLock(attachMutex_);
        // Nobody reads the ring yet: throw the stale audio away here, so the song starts without a gap.
        if (!attached_ && moved)
            ring_.reset();
        const std::lock_guard markLock(markMutex_);
        mark_.counter = moved ? ring_.writeCounter() : ring_.readCounter();
        mark_.baseFrames = moved ? base : consumedFrames_.load();
        mark_.request = request;
        markSeq_.fetch_add(1, std::memory_order_release);
    }
    const std::lock_guard lock(mutex_);
    seekHandled_ = request;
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
    wake_.notify_all();
    return true;
}

void Song::setLooping(bool loop) {
    looping_.store(loop);
    wake_.notify_all();
    // A song that already ended waits for a seek to start again; looping it means going back to the start.
    if (loop && endCounter_.load() != kNoEnd)
        requestSeek(0);
}

void Song::attach() {
    {
        const std::lock_guard lock(attachMutex_);
        attached_ = true;
    }
    wake_.notify_all();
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

void Song::applySeek(int64_t cycleStart) {
    if (markSeq_.load(std::memory_order_acquire) == seenMarkSeq_ || !markMutex_.try_lock())
        return;
    const SeekMark mark = mark_;
    seenMarkSeq_ = markSeq_.load(std::memory_order_relaxed);
    markMutex_.unlock();
    uint64_t at = ring_.readCounter();
    if (at < mark.counter) {
        ring_.skipTo(mark.counter);
        at = mark.counter;
    }
    consumedFrames_.store(mark.baseFrames + static_cast<int64_t>(at - mark.counter));
    consumedStamp_.store(cycleStart);
    floorFrames_.store(mark.baseFrames);
    endFrame_.store(-1, std::memory_order_release);
    appliedSeek_.store(mark.request);
}

std::size_t Song::pull(float* out, std::size_t frames, int64_t cycleStart) {
    const std::size_t n = ring_.read(out, frames);
    consumedFrames_.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed);
    consumedStamp_.store(cycleStart + static_cast<int64_t>(n), std::memory_order_relaxed);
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

} // namespace tarnel::layer
