#pragma once

// The IR/Messaging shutdown timer, which outside programs create and adjust through remote control.

namespace tarnel {

class Application;

void RemoveIrTimer(Application& app);  // 510
void ExtendIrTimer(Application& app);  // 512: 30 minutes later (created 30 minutes from now if absent)
void ShortenIrTimer(Application& app); // 513: 30 minutes earlier; removed when that is now or past
void SetIrTimer(Application& app, int minutes); // 515..518: 30, 60, 90 or 120 minutes from now
// Minutes until the IR/Messaging timer is due, -1 when there is none.
int IrTimerRemainingMinutes(const Application& app);

} // namespace tarnel
