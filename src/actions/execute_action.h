#pragma once

namespace tarnel {

class Application;

// Runs action `slot` when the dispatcher's rules let it (see ActionAllowed); refused actions do nothing and
// report nothing. `fromUser`: menus, keys, mouse buttons and global keys; false for timer events and remote
// requests.
void ExecuteAction(Application& app, int slot, bool fromUser);

// Greys every menu command whose action has no operation yet (in every menu that shows it); such an action
// run from a key or elsewhere is refused with one log line. Actions that gain an operation light up alone.
void GreyActionsWithoutOperation(Application& app);

// A key press in the player: runs the first local action bound to `code` (virtual key plus the Shift and
// Ctrl bits) as the user's. False when no local action carries the code.
bool FindLocalAction(Application& app, int code);

} // namespace tarnel
