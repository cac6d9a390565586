#pragma once

#include <QDateTime>
#include <cstdint>

namespace tarnel {

// The program's one source of time, injected so that tests can run time forward.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock (never jumps with the wall clock).
    virtual std::int64_t steadyMs() const = 0;
    // Local wall-clock time, for log lines and times of day.
    virtual QDateTime localNow() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t steadyMs() const override;
    QDateTime localNow() const override;
};

inline constexpr std::uint32_t kTickMask = 0x3FFFFFFF;

// Tick stamp: monotonic milliseconds masked to 30 bits; 0 is reserved for "never" and becomes 0x3FFFFFFF.
std::uint32_t TickStamp(const Clock& clock);
std::uint32_t TickStampFromMs(std::int64_t ms);
// Milliseconds from one tick stamp to a later one, modulo 2^30 (survives the wrap).
std::uint32_t TickElapsed(std::uint32_t from, std::uint32_t to);

} // namespace tarnel
