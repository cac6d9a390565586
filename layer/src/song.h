#pragma once

#include "decoder.h"
#include "diagnostics.h"
#include "frame_ring.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarnel::layer {

enum class LoadState { Loading, Ready, Failed };

// A loaded song: its decoder runs on the song's own thread and keeps a bounded read-ahead of converted
// audio in a ring; the mixer takes audio out on the output thread without locks. The player's thread
// starts, seeks and asks for the position.
class Song {
public:
    Song(int32_t handle, int kind, DecoderRequest request, Diagnostics& diagnostics);
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;
    ~Song();

    int32_t handle() const { return handle_; }
    int kind() const { return kind_; }
    const std::string& path() const { return request_.path; }

    // Starts loading on the song's thread.
    void start();
    LoadState loadState() const { return state_.load(std::memory_order_acquire); }
    LoadState waitLoaded();
    // Waits at most `limit` for the load to settle; Loading when it has not.
    LoadState waitLoadedFor(std::chrono::milliseconds limit);
    // Valid once loaded. The tags of an internet stream change while it plays: liveFacts() has the latest.
    const SongFacts& facts() const { return facts_; }
    SongFacts liveFacts() const;
    int64_t lengthMs() const { return lengthMs_.load(std::memory_order_relaxed); }

    // ---- player's thread
    bool requestSeek(int64_t ms);
    void setLooping(bool loop);
    bool looping() const { return looping_.load(); }
    // Called before the mixer may touch the song.
    void attach();
    // Waits at most `limit` until the decoder has gone to the place the last seek asked for and has audio
    // from there ready; false when it has not yet.
    bool waitSeekReady(std::chrono::milliseconds limit);
    // Position of what is audible when the output plays device frame `audibleFrame`.
    int64_t positionMs(int64_t audibleFrame) const;
    // The backend's own clock (tracker order, musical time) at what is audible; none for other songs.
    std::optional<TimeMark> timeMarkAt(int64_t audibleFrame) const;
    // How full the read-ahead is, 0..100 (internet streams report it as their position).
    int fillPercent() const;
    // Stereo separation in percent for backends that take one (tracker modules).
    void setStereoSeparation(int percent);
    int stereoSeparation() const { return separation_.load(); }
    // Device frame at which the song's last frame has been heard; -1 while it has not ended.
    int64_t endFrame() const { return endFrame_.load(std::memory_order_acquire); }
    uint64_t takeUnderruns() { return underruns_.exchange(0); }
    bool hasUnderruns() const { return underruns_.load(std::memory_order_relaxed) != 0; }

    // ---- mixer (output thread): no locks taken, no allocation
    // Applies a finished seek; call every period, also while paused. True when it went to a new place.
    bool applySeek(int64_t cycleStart);
    // Takes up to `frames` frames; `cycleStart` is the device frame at which they will be heard.
    std::size_t pull(float* out, std::size_t frames, int64_t cycleStart);
    // A seek is waiting to be applied.
    bool seekPending() const { return markSeq_.load(std::memory_order_acquire) != seenMarkSeq_; }
    // Where the mixer stands in the song: the ring position and the song position of the next frame.
    struct Cursor {
        uint64_t counter = 0;
        int64_t frames = 0;
    };
    Cursor cursor() const { return {ring_.readCounter(), consumedFrames_.load(std::memory_order_relaxed)}; }
    // Goes back to `at`, to be heard from device frame `deviceFrame` (the output threw away what came after);
    // never before the last seek (false when it had to stop there).
    bool rewind(Cursor at, int64_t deviceFrame);
    // Audio from `counter` on may still be rewound to; older audio makes room for the decoder.
    void keepFrom(uint64_t counter);

private:
    struct SeekMark {
        uint64_t counter = 0;   // ring position where audio of the new place begins
        int64_t baseFrames = 0; // song position (mix frames) of that audio
        uint32_t request = 0;
    };

    struct StampedMark {
        int64_t frame; // song position (mix frames) at which the mark holds
        TimeMark mark;
    };

    int64_t audibleSongFrame(int64_t audibleFrame) const;
    void run();
    bool produce(std::size_t limit);
    void performSeek(uint32_t request, int64_t ms);
    void setState(LoadState state);
    // Wakes the decoding thread (commands, room in the ring).
    void wakeThread();
    // Room the decoder needs before it tops up its read-ahead.
    bool hasRoom() const;

    const int32_t handle_;
    const int kind_;
    const DecoderRequest request_;
    Diagnostics& diagnostics_;
    std::atomic<bool> cancel_{false};

    std::unique_ptr<Decoder> decoder_; // decoding thread only (after loading)
    SongFacts facts_;                  // written before the state becomes Ready
    std::atomic<LoadState> state_{LoadState::Loading};
    std::atomic<int64_t> lengthMs_{0};
    std::atomic<bool> looping_{false};
    std::atomic<int> separation_{-1};

    // Clock marks of the backend, newest last, and tags that changed while playing.
    mutable std::mutex liveMutex_;
    std::vector<StampedMark> marks_;
    SongFacts liveFacts_;

    // Commands to the decoding thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    uint32_t seekRequested_ = 0;
    uint32_t seekHandled_ = 0;
    int64_t seekMs_ = 0;
    std::atomic<uint32_t> requestedSeek_{0}; // what the player asked last, for positionMs
    std::atomic<int64_t> requestedSeekMs_{0};
    // The decoding thread sleeps on this until someone bumps it; waitingForRoom_ asks the mixer to do so.
    std::atomic<uint32_t> wakeups_{0};
    std::atomic<bool> waitingForRoom_{false};

    // Producer state (decoding thread).
    int64_t producedFrames_ = 0; // song position of the next decoded frame
    int64_t decodedTotal_ = 0;
    bool ended_ = false;
    bool fromStart_ = true;

    FrameRing ring_;
    std::mutex attachMutex_; // attach() against a seek emptying the ring before the mixer knows the song
    bool attached_ = false;
    std::mutex markMutex_; // the mixer only tries it
    SeekMark mark_;
    std::atomic<uint32_t> markSeq_{0};
    static constexpr uint64_t kNoEnd = UINT64_MAX;
    std::atomic<uint64_t> endCounter_{kNoEnd}; // ring position after the last frame of the song

    // Consumer state (mixer), read by the player's thread.
    uint32_t seenMarkSeq_ = 0;
    uint64_t seekCounter_ = 0; // ring position of the last applied seek: nothing before it is played again
    std::atomic<uint32_t> appliedSeek_{0};
    std::atomic<int64_t> consumedFrames_{0}; // song position of the next frame to mix
    std::atomic<int64_t> consumedStamp_{0};  // device frame at which that frame would be heard
    std::atomic<int64_t> floorFrames_{0};    // position of the last seek
    std::atomic<int64_t> endFrame_{-1};
    std::atomic<uint64_t> underruns_{0};

    std::thread thread_; // last: started after everything above exists
};

} // namespace tarnel::layer
