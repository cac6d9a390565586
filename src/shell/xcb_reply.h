#pragma once

#include <cstdlib>
#include <memory>

namespace tarnel {

// xcb hands out replies, events and errors in malloc'ed memory.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, XcbFree>;

} // namespace tarnel
