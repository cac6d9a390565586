/*
 * Playback by real-time pacing alone, so starting cannot fail.
 */
#include "output/silent_output.h"

namespace tarnel::layer {

bool SilentOutput::start(RenderSource& source, std::string& /*error*/) {
    pacer_.start(source);
    return true;
}

} // namespace tarnel::layer
