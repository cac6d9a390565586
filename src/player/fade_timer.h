#pragma once

namespace tarnel {

class Application;

// One step of the fade timer: advances every ramp, runs the end actions and picks the slot the displays show
// (the loudest one).
void FadeTimerStep(Application& app);

// The fade timer steps every 100 ms only while it has work: while a tear is active (its delay, ramp and
// end delay). Otherwise it sleeps, and a step runs at once whenever `DisplaysBehind` says the title
// displays no longer show what a step would pick: a song started, stopped or paused, a slot became
// current, a stream announced a new title.
bool FadeTimerBusy(const Application& app);
bool DisplaysBehind(const Application& app);

} // namespace tarnel
