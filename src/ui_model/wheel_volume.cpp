#include "ui_model/wheel_volume.h"

#include <algorithm>

namespace tarnel {

int WheelVolume::apply(int delta, int volume) {
    if ((delta > 0 && m_accumulator < 0) || (delta < 0 && m_accumulator > 0))
        m_accumulator = 0;
    m_accumulator += delta;
    const int step = m_accumulator / 8; // C++ division truncates toward zero and keeps the sign
    m_accumulator -= step * 8;
    return std::clamp(volume + step, 0, 255);
}

} // namespace tarnel
