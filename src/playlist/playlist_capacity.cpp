/*
 * Derives the row capacity from physical memory and the largest readable playlist file from that
 * capacity.
 */
#include "playlist/playlist_capacity.h"

#include <algorithm>
#include <unistd.h>

namespace tarnel {

std::int64_t ComputePlaylistCapacity(std::uint64_t physicalMemoryBytes) {
    // With 8 GiB, 8589934592/256/14 = 2396745 rows, inside the clamp.
    const std::uint64_t rows = physicalMemoryBytes / 256 / 14;
    return static_cast<std::int64_t>(
        std::clamp<std::uint64_t>(rows, kMinPlaylistCapacity, kMaxPlaylistCapacity));
}

std::int64_t PlaylistFileSizeLimit(std::int64_t capacity) {
    constexpr std::int64_t kBytesPerRow = 256;
    constexpr std::int64_t kOtherTextFiles = 67108863;
    // Clamping first bounds the product; small capacities keep 67108863 bytes.
    return std::max(kOtherTextFiles,
                    std::clamp<std::int64_t>(capacity, 0, kMaxPlaylistCapacity) * kBytesPerRow);
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure with -1.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace tarnel
