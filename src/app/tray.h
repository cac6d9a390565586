#pragma once

// The tray icon: whether it exists, the window hidden into it, its clicks and the way back to the player.

namespace tarnel {

class Application;

// Brings the window and the icon in line with the hidden flag and TrayIcon. With `noRestore` a window that
// comes back from the tray is not brought to the front (the shell switch, the shut-down).
void ApplyTrayState(Application& app, bool noRestore);

// Minimising with TrayMinimize, or the remote command that hides the player: the window leaves the screen
// for the tray. Where the desktop has no tray, or without TrayMinimize, the window is only minimised.
void HideIntoTray(Application& app);

// Brings the player back on screen, with or without the focus; the current song's row is selected unless
// the user has selected several rows.
void ShowPlayerFromTray(Application& app, bool activate);

// A click on the icon: the left button (Activate) or the right (ContextMenu), as the options choose.
void TrayClicked(Application& app, bool right);

// A global key's menu at the mouse: 0 the menu, 1 the advanced menu, 2 the volume menu (in kiosk mode only
// with --volume).
void PopupMenuFromKey(Application& app, int which);

// The player state or its caption changed: the icon's picture and tooltip follow.
void UpdateTrayIcon(Application& app);

// Once a second: every 30 s the shown icon is sent again, and a tray that appeared or went is noticed.
void TrayTick(Application& app);

} // namespace tarnel
