#pragma once

namespace tarnel {

class Application;

// Shut-down: stops playback (fading as set), then fades every slot out over 2 s and waits until all are
// free, logging the slot counters before and after.
void FadeOutForShutDown(Application& app);

} // namespace tarnel
