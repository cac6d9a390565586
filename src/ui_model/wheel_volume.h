#pragma once

namespace tarnel {

// Turns mouse-wheel deltas (120 per notch) into volume steps: the deltas add up, the volume moves by the
// sum divided by 8 (truncated toward zero) and the remainder is kept. Turning the other way starts over.
class WheelVolume {
public:
    // The volume after one wheel event, clamped to 0..255.
    int apply(int delta, int volume);

private:
    int m_accumulator = 0;
};

} // namespace tarnel
