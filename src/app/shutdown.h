#pragma once

#include "app/application.h"

namespace tarnel {

// Ends the player in an orderly way. Runs its main part once; later calls only finish the tear-down,
// so repeated quit requests are harmless.
void ShutDown(Application& app);

// The quit command's plain variant: shuts down unless the player is busy.
void PlainQuit(Application& app);

} // namespace tarnel
