#pragma once

#include "output/output_device.h"

#include <vector>

namespace tarnel::layer::alsa {

// ALSA's default PCM (when it opens) and every playback device of every card, through the plug layer.
std::vector<OutputDevice> FindAlsaDevices();

} // namespace tarnel::layer::alsa
