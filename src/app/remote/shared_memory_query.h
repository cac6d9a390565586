#pragma once

#include "base/unique_fd.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace tarnel {

// The client's shared-memory block "/tarnel_N", open for writing when it is safe to write: a regular file
// of this user, not readable or writable by others. `size` is its size; invalid (logged) otherwise.
UniqueFd OpenQueryBlock(std::uint32_t n, off_t& size, const std::function<void(const QString&)>& log);

// The song block: the UTF-16LE text, a terminator, the kind, 0, position and length (little-endian).
std::vector<unsigned char> SongBlock(const QString& text, int kind, std::int32_t position,
                                     std::int32_t length);

// Writes all bytes at `offset`; false when the block did not take them.
bool WriteBlock(int fd, const std::vector<unsigned char>& bytes, off_t offset);

} // namespace tarnel
