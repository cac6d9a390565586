#pragma once

#include <cstddef>

namespace tarnel {

// Asks the kernel to back the whole 2 MiB blocks inside [data, data + bytes) with huge pages where it offers
// them on request: a buffer of a million rows is then touched in a hundred page faults instead of tens of
// thousands. Only advice: nothing changes where the kernel does not follow it.
void AdviseHugePages(const void* data, std::size_t bytes);

// Gives the whole pages inside [data, data + bytes) of a heap buffer back to the kernel: they read as zeros
// afterwards. For the front of a large buffer that has been read and will not be read again.
void DiscardPages(void* data, std::size_t bytes);

} // namespace tarnel
