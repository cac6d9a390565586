#pragma once

#include "output/output_device.h"

#include <string>
#include <vector>

namespace tarnel::layer::pulse {

struct PulseServer {
    bool reachable = false;
    std::string description;           // e.g. "pulseaudio 16.1"
    std::vector<OutputDevice> devices; // the default sink first, then every sink
};

// Asks the PulseAudio server (as the environment names it) for its sinks; never starts a server.
PulseServer FindPulseDevices();

} // namespace tarnel::layer::pulse
