/*
 * Holds interleaved float frames in a fixed ring addressed by three 64-bit counters that only
 * grow: write_ ends what the producer committed, read_ is the consumer's position, and keep_ marks
 * the oldest frame the producer must not overwrite so the consumer can rewind to it. A counter
 * maps to slot counter % capacity. The producer asks writeSpace for room and then calls commit;
 * the consumer reads, skips forward, moves keep_ and rewinds within keep_ to read_. Release stores
 * paired with acquire loads make samples visible before the counter covering them.
 */
#include "frame_ring.h"

#include <algorithm>
#include <cstring>

namespace tarnel::layer {

FrameRing::FrameRing(std::size_t capacityFrames, int channels)
    : capacity_(capacityFrames), channels_(channels),
      data_(capacityFrames * static_cast<std::size_t>(channels)) {}

// Room is the capacity minus the frames from keep_ to write_, cut at the array's end so it is
// contiguous; with capacity 8, keep_ 2 and write_ 7 it is min(3, 1) = 1, and the next span starts
// at slot 0.
float* FrameRing::writeSpace(std::size_t& frames) {
    const uint64_t w = write_.load(std::memory_order_relaxed);
    const uint64_t kept = keep_.load(std::memory_order_acquire);
    const std::size_t at = static_cast<std::size_t>(w % capacity_);
    frames = std::min(capacity_ - static_cast<std::size_t>(w - kept), capacity_ - at);
    return &data_[at * static_cast<std::size_t>(channels_)];
}

// The relaxed load followed by a store is not an atomic add, so only one thread may commit.
void FrameRing::commit(std::size_t frames) {
    write_.store(write_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
}

std::size_t FrameRing::read(float* out, std::size_t count) {
    const uint64_t r = read_.load(std::memory_order_relaxed);
    const uint64_t w = write_.load(std::memory_order_acquire);
    // At most what was committed is copied, split in two when it wraps past the last slot; without
    // a wrap the second copy has zero length.
    const std::size_t n = std::min(count, static_cast<std::size_t>(w - r));
    const std::size_t at = static_cast<std::size_t>(r % capacity_);
    const std::size_t first = std::min(n, capacity_ - at);
    const auto ch = static_cast<std::size_t>(channels_);
    std::memcpy(out, &data_[at * ch], first * ch * sizeof(float));
    std::memcpy(out + first * ch, data_.data(), (n - first) * ch * sizeof(float));
    read_.store(r + n, std::memory_order_release);
    return n;
}

// Moves only forward and never past write_; a counter behind read_ leaves the position unchanged.
void FrameRing::skipTo(uint64_t counter) {
    const uint64_t w = write_.load(std::memory_order_acquire);
    const uint64_t r = read_.load(std::memory_order_relaxed);
    const uint64_t target = std::min(counter, w);
    if (target > r)
        read_.store(target, std::memory_order_release);
}

void FrameRing::keepFrom(uint64_t counter) {
    const uint64_t r = read_.load(std::memory_order_relaxed);
    const uint64_t kept = keep_.load(std::memory_order_relaxed);
    // Never behind what is kept already: the producer may have written over anything older.
    keep_.store(std::clamp(counter, kept, r), std::memory_order_release);
}

// Clamped between keep_ and read_: older frames may already be overwritten, and this cannot move
// forward.
void FrameRing::rewindTo(uint64_t counter) {
    const uint64_t r = read_.load(std::memory_order_relaxed);
    read_.store(std::clamp(counter, keep_.load(std::memory_order_relaxed), r), std::memory_order_release);
}

void FrameRing::reset() {
    read_.store(0, std::memory_order_relaxed);
    keep_.store(0, std::memory_order_relaxed);
    write_.store(0, std::memory_order_release);
}

} // namespace tarnel::layer
