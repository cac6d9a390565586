#pragma once

#include "config/settings.h"

#include <QString>
#include <functional>

namespace tarnel {

// What applying option codes must tell the rest of the program, beyond changing the settings.
struct OptionCodeEffects {
    std::function<void()> repeatModeChanged;  // refresh the repeat display
    std::function<void()> endSongModeChanged; // apply the end-of-song mode at once
    std::function<void()> volumeChanged;      // apply the volume
};

// The volume for "vol<percent>": percent · 2.55 on the 0..255 scale, halves to the even neighbour.
int VolumeFromPercent(int percent);

// Applies comma-separated codes such as "rnd,fd1,vol50"; unknown or malformed codes are skipped one by one.
// `kiosk` ignores the automatic-playback codes (kiosk mode forces playback on).
void ApplyOptionCodes(const QString& codes, Settings& settings, bool kiosk,
                      const OptionCodeEffects& effects = {});

} // namespace tarnel
