#pragma once

#include "ui_model/ports.h"

#include <QString>
#include <cstdint>

namespace tarnel {

// The notification-area icon and the window it hides, as the tray operations drive them.
class TrayPort {
public:
    virtual ~TrayPort() = default;
    // A notification area exists on this desktop (a StatusNotifierItem watcher or an XEmbed tray).
    virtual bool available() const = 0;
    virtual void setShown(bool on) = 0;
    // The picture of the player state and the tooltip; also the periodic re-send.
    virtual void update(PlayerState state, const QString& toolTip) = 0;
    // Menu slot `slot` (tray menus 2, 3, 4, 6, 7) at the pointer, with item `defaultId` in bold (0: none);
    // the chosen item runs as a menu command. False when the slot has no menu.
    virtual bool popupMenu(int slot, int defaultId) = 0;
    virtual bool menuEmpty(int slot) const = 0;
    // The main window: hidden, shown minimised without taking the focus, shown as it was, or brought back
    // in front (with the focus when `activate`), restored when minimised, with a dialog it has open.
    virtual void hideWindow() = 0;
    virtual void showWindowMinimised() = 0;
    virtual void showWindowAsItWas() = 0; // visible again in its size state (minimised stays minimised)
    virtual void showWindow(bool activate) = 0;
};

// Tray state: 0 no icon, 1 icon because the window is hidden, 2 icon always, 3 icon always and hidden.
inline int TrayStateOf(bool hidden, bool trayIcon) {
    return (hidden ? 1 : 0) + (trayIcon ? 2 : 0);
}

// The tooltip: the state caption cut to 63 characters.
inline QString TrayToolTip(const QString& caption) {
    return caption.left(63);
}

struct TrayState {
    TrayPort* port = nullptr;       // null: no screen (tests, before the windows exist)
    bool hidden = false;            // the window is hidden into the tray
    int applied = -1;               // the tray state last applied; -1 before the first
    std::uint32_t refreshStamp = 0; // tick stamp of the last time the icon was sent, 0 while none is shown
    bool unavailableLogged = false;
    QString toolTip;
};

} // namespace tarnel
