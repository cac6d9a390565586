#pragma once

namespace tarnel {

class Application;

// The 100 ms fade timer: advances every ramp, runs the end actions and picks the slot the displays show.
void FadeTimerStep(Application& app);

} // namespace tarnel
