#pragma once

#include <string>
#include <vector>

namespace tarnel::layer {

// One entry of the device list.
struct OutputDevice {
    int kind = 0;       // VOSSLAYER_DEVICE_ALSA, _PULSE or _SILENT
    int number = 0;     // within its kind
    std::string name;   // shown to the user
    std::string id;     // stable: "pulse:", "pulse:<sink>", "alsa:<pcm>", "silent"
    std::string target; // what the output opens: sink name or ALSA PCM name
};

} // namespace tarnel::layer
