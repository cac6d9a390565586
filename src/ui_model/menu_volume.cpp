/*
 * Maps a volume menu code to a volume of 0..255.
 */
#include "ui_model/menu_volume.h"

#include <algorithm>

namespace tarnel {

int VolumeForMenuCode(int code, int current) {
    int volume = -1;
    if (code == 341)
        volume = current + 10;
    else if (code == 342)
        volume = current - 10;
    else if (code >= 345 && code <= 355)
        volume = (code - 345) * 255 / 10; // (code - 345) * 25.5, truncated
    else
        return -1;
    // The clamp keeps the steps in range: 250 + 10 gives 255. Code 350 gives 5 * 255 / 10 = 127.
    return std::clamp(volume, 0, 255);
}

} // namespace tarnel
