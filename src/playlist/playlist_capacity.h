#pragma once

#include <cstdint>

namespace tarnel {

inline constexpr std::int64_t kMinPlaylistCapacity = 32700;
inline constexpr std::int64_t kMaxPlaylistCapacity = 2147483632;

// How many rows the playlist may hold on a machine with this much physical memory: 1/256 of it in
// rows of 14 bytes, at least 32700 and at most 2147483632.
std::int64_t ComputePlaylistCapacity(std::uint64_t physicalMemoryBytes);

// The machine's physical memory, 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

} // namespace tarnel
