#pragma once

#include <cstdint>

namespace tarnel {

inline constexpr std::int64_t kMinPlaylistCapacity = 32700;
inline constexpr std::int64_t kMaxPlaylistCapacity = 2147483632;

// How many rows the playlist may hold on a machine with this much physical memory: 1/256 of it in
// rows of 14 bytes, at least 32700 and at most 2147483632.
std::int64_t ComputePlaylistCapacity(std::uint64_t physicalMemoryBytes);

// The largest playlist file that is read for a playlist of this capacity: room for the full capacity at
// 256 bytes a row (ordinary paths take about 120), never less than the 64 MiB of other text files. The
// settings, preset and timer files keep the 64 MiB.
std::int64_t PlaylistFileSizeLimit(std::int64_t capacity);

// The machine's physical memory, 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

} // namespace tarnel
