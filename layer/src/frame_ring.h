#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnel::layer {

// Decoded audio between one producer (a song's decoding thread) and one consumer (the mixer on the output
// thread): interleaved float frames, no locks, no allocation after construction. The counters only grow,
// so a position in the stream (a counter value) stays meaningful across wrap-arounds.
class FrameRing {
public:
    FrameRing(std::size_t capacityFrames, int channels);

    std::size_t capacity() const { return capacity_; }
    uint64_t writeCounter() const { return write_.load(std::memory_order_acquire); }
    uint64_t readCounter() const { return read_.load(std::memory_order_acquire); }
    std::size_t filled() const { return static_cast<std::size_t>(writeCounter() - readCounter()); }

    // Producer side: room left, counting audio already read but kept for a rewind.
    std::size_t freeFrames() const {
        return capacity_ - static_cast<std::size_t>(writeCounter() - keep_.load(std::memory_order_acquire));
    }
    // Where the next frames go, so that a decoder can write them in place: `frames` is how many fit there in
    // one piece (up to the free room or the end of the buffer). commit() then hands them to the consumer.
    float* writeSpace(std::size_t& frames);
    void commit(std::size_t frames);

    // Consumer side.
    std::size_t read(float* out, std::size_t count);
    // Drops everything before `counter` (audio made stale by a seek).
    void skipTo(uint64_t counter);
    // Frames from `counter` on stay in the ring even once read, so that the consumer can go back to them.
    void keepFrom(uint64_t counter);
    uint64_t keptFrom() const { return keep_.load(std::memory_order_relaxed); }
    // Reads again from `counter` (between keptFrom() and readCounter()).
    void rewindTo(uint64_t counter);

    // Empties the ring; only while no consumer can run.
    void reset();

private:
    std::size_t capacity_;
    int channels_;
    std::vector<float> data_;
    std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> read_{0};
    std::atomic<uint64_t> keep_{0}; // <= read_
};

} // namespace tarnel::layer
