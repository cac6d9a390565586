#pragma once

#include "output/render_source.h"

#include <atomic>

namespace tarnel::layer {

// Renders the mix period by period in real time and discards it, until `stop` is set: the silent output,
// and what a device output falls back to when its device fails, so songs still end on time.
void PaceInRealTime(RenderSource& source, const std::atomic<bool>& stop);

} // namespace tarnel::layer
