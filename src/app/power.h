#pragma once

#include "app/application.h"

namespace tarnel {

// A request to shut down (code 2), hibernate (4), stand by (5) or turn the monitors off (6), from a timer,
// the remote command 590 or the close box. Dropped while a countdown is open; while the player is busy or
// reading, the tick starts the countdown once it is free.
void RequestPowerCode(Application& app, int code);
// The quit command and the close box: a plain quit, the power countdown, or the desktop's log-out dialog,
// as the quit action says.
void QuitByQuitAction(Application& app);
// The 32-second countdown dialog and, when it ran out, the action.
void RunPowerCountdown(Application& app);
// Every 200 ms while the countdown is open: the progress bar, and the end once 32 s have passed.
void PowerCountdownStep(Application& app);
// The tick's turn: a countdown that waited for the busy state to end starts now.
void CheckDeferredPower(Application& app);

} // namespace tarnel
