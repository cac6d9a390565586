#pragma once

namespace tarnel {

class Application;

// The program cannot take most commands now: it is busy changing songs or reading a playlist, or an
// automatic reading runs.
bool ActionsBlocked(const Application& app);

// Whether the dispatcher lets `slot` run now. `fromUser` is true for menus, keys, mouse buttons and global
// keys; timer events and remote requests pass false and are not held to the kiosk limits. Covers the busy
// state, kiosk and secure mode and every switch that takes a command away; an operation's own conditions
// (a song must be loaded, ...) stay with the operation.
bool ActionAllowed(const Application& app, int slot, bool fromUser);

} // namespace tarnel
