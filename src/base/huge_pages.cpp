#include "base/huge_pages.h"

#include <cstdint>
#include <sys/mman.h>

namespace tarnel {

void AdviseHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (data == nullptr || end <= first)
        return;
    // The block is part of a heap allocation this process owns; a refusal leaves it as it was.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void DiscardPages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
    if (data == nullptr || end <= first)
        return;
    // Private anonymous memory: the pages become zero pages on the next touch, the buffer stays allocated.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

} // namespace tarnel
