/*
 * Implements the system clock over std::chrono's steady clock and Qt's local time, and the 30-bit
 * tick stamps built on it: a stamp is the low 30 bits of the monotonic milliseconds, and an
 * elapsed time is the masked difference of two stamps.
 */
#include "base/clock.h"

#include <chrono>

namespace tarnel {

std::int64_t SystemClock::steadyMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime SystemClock::localNow() const {
    return QDateTime::currentDateTime();
}

std::uint32_t TickStampFromMs(std::int64_t ms) {
    const auto stamp = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) & kTickMask);
    // A stamp that masks to 0 is moved to 0x3FFFFFFF, since 0 means "never": ms = 2^30 masks to 0
    // and yields 0x3FFFFFFF.
    return stamp == 0 ? kTickMask : stamp;
}

std::uint32_t TickStamp(const Clock& clock) {
    return TickStampFromMs(clock.steadyMs());
}

std::uint32_t TickElapsed(std::uint32_t from, std::uint32_t to) {
    // The unsigned subtraction wraps and the mask keeps 30 bits: from 0x3FFFFFF0 to 0x10 gives
    // 0xC0000020, masked 0x20, so 32 ms.
    return (to - from) & kTickMask;
}

} // namespace tarnel
