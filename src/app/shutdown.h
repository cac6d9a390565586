#pragma once

#include "app/application.h"

namespace tarnel {

// Ends the player in an orderly way. Runs its main part once; later calls only finish the tear-down,
// so repeated quit requests are harmless.
void ShutDown(Application& app);

// A signal from outside (logout, kill, Ctrl+C) ends the player whatever is open: menus and dialogs are
// closed first, and the tear-down runs once their nested loops have returned, never inside one of them.
void ShutDownOnSignal(Application& app, int attempt = 0);

// The quit command's plain variant: shuts down unless the player is busy.
void PlainQuit(Application& app);

} // namespace tarnel
