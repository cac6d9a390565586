/*
 * Computes ramp lengths and advances a slot's volume ramp. AdvanceTear is given the milliseconds
 * since the tear started. It returns the volume to set and whether the end delay is over, and it
 * marks the tear idle when that happens.
 */
#include "player/tear.h"

#include <cmath>
#include <numbers>

namespace tarnel {

int TearDuration(TearType type, int delay, int length, int target, float startLevel) {
    // For example, a FadeIn from level 0.25 to 1 with length 2000 lasts |1 - 0.25| × 2000 = 1500
    // ms plus its delay.
    int duration = type == TearType::CrossfadeOut
                       ? delay + length
                       : static_cast<int>(std::lround(std::fabs(target - startLevel) * length + delay));
    // Zero means idle, so every ramp lasts at least 1 ms.
    return duration == 0 ? 1 : duration;
}

float RaisedCosine(double x) {
    return static_cast<float>((1.0 - std::cos(std::numbers::pi * x)) / 2.0);
}

TearStep AdvanceTear(Tear& tear, std::int64_t sinceStart, int endDelay, int fullVolume) {
    TearStep step;
    const std::int64_t t = sinceStart - tear.delay;
    // Nothing changes while the delay is still running.
    if (!tear.active() || t <= 0)
        return step;
    // Past the ramp, the level snaps to the target once. The tear stays active through endDelay,
    // so the end action waits.
    if (t > tear.duration) {
        if (tear.level != static_cast<float>(tear.target)) {
            step.setVolume = true;
            step.volume = fullVolume * tear.target;
            tear.level = static_cast<float>(tear.target);
        }
        if (t > tear.duration + endDelay) {
            tear.duration = 0;
            step.ended = true;
        }
        return step;
    }
    // x moves linearly from startLevel to target. Halfway through a 0→1 ramp, x = 0.5 gives level
    // 0.5, and lround(127.5) gives 128 of 255.
    const double x =
        tear.startLevel + (tear.target - tear.startLevel) * static_cast<double>(t) / tear.duration;
    tear.level = RaisedCosine(x);
    step.setVolume = true;
    step.volume = static_cast<int>(std::lround(tear.level * fullVolume));
    return step;
}

} // namespace tarnel
