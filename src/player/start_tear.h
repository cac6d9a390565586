#pragma once

#include "player/tear.h"

namespace tarnel {

class Application;

// Starts a volume ramp on a slot from its present level to `target` (0 or 1). Fade-outs count as pending for
// `exclusiveClass` until the slot is released. A plain fade also cuts running crossfade-outs that would
// outlast it.
void StartTear(Application& app, int slot, int exclusiveClass, TearType type, int delay, int length,
               int target);

// Every crossfade-out that would run longer than `ms` from now becomes a plain fade-out of `ms`.
void ShortenCrossfadeOuts(Application& app, int ms);

} // namespace tarnel
