#include "app/tray.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "base/clock.h"

namespace tarnel {

namespace {

constexpr std::uint32_t kRefreshMs = 30000;
constexpr int kDeleteLockMs = 1725;
constexpr int kAdvancedMenu = 2;
constexpr int kMenu = 3;
constexpr int kVolumeMenu = 4;
constexpr int kBusyMenu = 6;
constexpr int kReadingMenu = 7;

constexpr int kPlaySlot = 17;
constexpr int kPauseSlot = 18;
constexpr int kNextSlot = 20;
constexpr int kEndSlot = 21;

// Whether the icon can be used: a tray exists.
bool TrayUsable(const Application& app) {
    return app.tray.port != nullptr && app.tray.port->available();
}

// Hiding into a tray that does not exist minimises instead; said once per run.
void LogMissingTray(Application& app) {
    if (!app.tray.unavailableLogged) {
        app.log(QStringLiteral("Tray not available, minimising instead"));
        app.tray.unavailableLogged = true;
    }
}

void SendIcon(Application& app) {
    TrayState& t = app.tray;
    t.port->update(app.shell.playerState, t.toolTip);
    t.refreshStamp = TickStamp(app.clock);
}

bool Stopped(const Application& app) {
    return !app.player.playing || app.player.paused;
}

// The bold item of the menu popped up by a click: what a left click would otherwise do.
int DefaultItem(const Application& app) {
    switch (app.settings.TrayLeftClick) {
    case 0:
        return app.tray.hidden && app.settings.TrayIcon ? 2800 : 0;
    case 1:
        return 2102;
    case 2:
        return 2105;
    case 3:
        return 2106;
    default:
        return 0;
    }
}

// A menu chosen by a click; a right click on a missing menu shows the player instead.
void PopupOrShow(Application& app, int slot, bool right) {
    TrayPort& port = *app.tray.port;
    if (right && port.menuEmpty(slot)) {
        ShowPlayerFromTray(app, true);
        return;
    }
    port.popupMenu(slot, DefaultItem(app));
}

} // namespace

void ApplyTrayState(Application& app, bool noRestore) {
    TrayState& t = app.tray;
    if (t.port == nullptr)
        return;
    const bool usable = TrayUsable(app);
    if (t.hidden && app.settings.TrayMinimize && usable) {
        t.port->showWindowMinimised();
        t.port->hideWindow();
    } else if (t.hidden) {
        // Nowhere to hide: the window stays on the task bar, minimised.
        t.hidden = false;
        t.port->showWindowMinimised();
    } else {
        t.port->showWindowAsItWas();
        app.pump.pumpMessages();
    }
    const int state = TrayStateOf(t.hidden, app.settings.TrayIcon && usable);
    if (state == t.applied)
        return;
    const bool windowBack = (state == 0 || state == 2) && (t.applied == 1 || t.applied == 3);
    if (windowBack && !noRestore)
        t.port->showWindow(true);
    if (t.applied <= 0 && state != 0) {
        t.port->setShown(true);
        SendIcon(app);
    }
    if (state == 0) {
        t.port->setShown(false);
        t.refreshStamp = 0;
    }
    t.applied = state;
}

void HideIntoTray(Application& app) {
    TrayState& t = app.tray;
    if (!app.settings.TrayMinimize || !TrayUsable(app)) {
        if (app.settings.TrayMinimize)
            LogMissingTray(app);
        app.ports.window.minimiseMainWindow();
        return;
    }
    t.port->hideWindow();
    t.hidden = true;
    ApplyTrayState(app, false);
}

void ShowPlayerFromTray(Application& app, bool activate) {
    TrayState& t = app.tray;
    if (t.port != nullptr)
        t.port->showWindow(activate);
    else
        app.ports.window.showMainWindow(ShowState::Normal);
    t.hidden = false;
    // The window is back already, with or without the focus as asked.
    ApplyTrayState(app, true);
    // The current song's row is selected; a Delete key still on its way does not remove it.
    Playlist& pl = app.playlist;
    if (pl.view().selectedCount() < 2) {
        pl.view().selectAndScroll(pl.curItem, false);
        pl.deleteLock.request(app.clock.steadyMs(), kDeleteLockMs);
    }
}

void TrayClicked(Application& app, bool right) {
    const ShellState& shell = app.shell;
    TrayState& t = app.tray;
    if (t.port == nullptr || shell.unloading || shell.quit)
        return;
    const int left = app.settings.TrayLeftClick;
    const int rightChoice = app.settings.TrayRightClick;
    if ((!right && left == 0) || (right && rightChoice == 0)) {
        ShowPlayerFromTray(app, true);
        return;
    }
    const bool reading = app.autoRefresh.reading;
    if (shell.modalDepth > 0 || shell.busy || reading) {
        const int slot = reading && app.player.loadingState == 0 && !shell.kiosk ? kReadingMenu : kBusyMenu;
        if (t.port->menuEmpty(slot))
            ShowPlayerFromTray(app, true);
        else
            t.port->popupMenu(slot, 0);
        return;
    }
    if (!app.settings.TrayIcon && !t.hidden) {
        app.log(QStringLiteral("### Debug Info: InvSysIconClickEvent"));
        return;
    }
    if (shell.kiosk) {
        t.port->popupMenu(!right && left == 6 ? kVolumeMenu : kAdvancedMenu, 0);
        return;
    }
    if ((!right && left == 4) || (right && rightChoice == 1)) {
        PopupOrShow(app, kMenu, right);
        return;
    }
    if ((!right && left == 5) || (right && rightChoice == 2)) {
        PopupOrShow(app, kAdvancedMenu, right);
        return;
    }
    if (right)
        return;
    switch (left) {
    case 1:
        ExecuteAction(app, Stopped(app) ? kPlaySlot : kPauseSlot, true);
        break;
    case 2:
        ExecuteAction(app, Stopped(app) ? kPlaySlot : kNextSlot, true);
        break;
    case 3:
        ExecuteAction(app, Stopped(app) ? kPlaySlot : kEndSlot, true);
        break;
    case 6:
        t.port->popupMenu(kVolumeMenu, 0);
        break;
    default:
        break;
    }
}

void PopupMenuFromKey(Application& app, int which) {
    const ShellState& shell = app.shell;
    if (app.tray.port == nullptr || shell.unloading || shell.quit || which < 0 || which > 2)
        return;
    if (which == 2 && shell.kiosk && !shell.switches.volume)
        return;
    app.tray.port->popupMenu(which == 0 ? kMenu : which == 1 ? kAdvancedMenu : kVolumeMenu, 0);
}

void UpdateTrayIcon(Application& app) {
    if (app.tray.port != nullptr && app.tray.applied > 0)
        SendIcon(app);
}

void TrayTick(Application& app) {
    TrayState& t = app.tray;
    if (t.port == nullptr || t.applied < 0)
        return;
    // Every 30 s (asking the desktop for its tray is a bus call): the icon is sent again, a tray that went
    // away gives the window back, and one that appeared takes the icon the settings ask for.
    const std::uint32_t now = TickStamp(app.clock);
    if (t.refreshStamp != 0 && TickElapsed(t.refreshStamp, now) < kRefreshMs)
        return;
    const bool usable = TrayUsable(app);
    if (t.applied > 0 && usable) {
        SendIcon(app);
        return;
    }
    t.refreshStamp = now;
    if (t.applied > 0) {
        if (t.hidden)
            LogMissingTray(app);
        ApplyTrayState(app, true);
    } else if (usable && app.settings.TrayIcon) {
        ApplyTrayState(app, true);
    }
    if (t.applied == 0)
        t.refreshStamp = now;
}

} // namespace tarnel
