#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnel::layer {

// Reads a whole (small) file: tracker modules and MIDI files are parsed from memory. False with `error` set
// when it cannot be read or is larger than `limit` bytes.
bool ReadFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string& error);

} // namespace tarnel::layer
