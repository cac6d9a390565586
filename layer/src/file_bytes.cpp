/*
 * Loads a whole file into a byte vector, refusing it when it is larger than the given limit.
 */
#include "file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tarnel::layer {

bool ReadFileBytes(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                   std::string& error) {
    // Opening at the end lets tellg report the size directly.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is reported as "too large"; an empty file passes and yields
    // an empty vector.
    if (size < 0 || static_cast<std::size_t>(size) > limit) {
        error = "the file is too large";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    // The read is skipped for a zero-length file.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "the file cannot be read";
        return false;
    }
    return true;
}

} // namespace tarnel::layer
