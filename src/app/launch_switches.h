#pragma once

#include "app/command_line.h"

#include <QString>

namespace tarnel {

// What the quit command does.
enum class QuitAction { ShutDownComputer = 1, SessionDialog = 2, Plain = 3, Hibernate = 4, Standby = 5 };

// Every switch the program knows, read once from the switch line. The switch line stays available for the
// whole run; this record is what start-up, the dispatcher and shut-down consult.
struct LaunchSwitches {
    bool base = false;
    bool portable = false;
    bool portQuit = false;
    bool multiInstance = false;
    bool enqueue = false;
    bool restoreRegistration = false;
    bool uninstallRegistration = false;
    bool keepLogs = false;
    bool kiosk = false;  // --locked or --kiosk
    bool secure = false; // --secure, or implied by kiosk mode
    bool url = false;
    bool drag = false;
    bool volume = false;
    bool cd = false;
    bool dd = false;
    bool shell = false;
    bool noQuit = false;
    bool shutDown = false;
    bool hibernate = false;
    bool standby = false;
    bool led = false;
    bool hideTask = false;
    bool noTaskManager = false;
    bool noTaskManagerKeep = false; // --notaskmgr!: not undone at shut-down
    bool noLoadSettings = false;    // --failsave, --noloadsettings, --default
    bool noFailSave = false;
    bool showFailSave = false;
    bool noSpectrum = false;
    bool set = false;
    bool noMsg = false;
    bool noPlaylistMenu = false;
    bool noSaveList = false;
    bool noSaveListMenu = false;
    bool save = false;
    bool noSetup = false;
    bool noSaveSettings = false;
    bool noAutoRefresh = false;
    bool noUserAutoRefresh = false; // also implied by --noautorefresh
    bool noAutoSetup = false;       // ignored with the two above
    bool noPresets = false;
    bool noTimer = false;
    bool noLoadList = false;
    bool play = false;
    bool loadTimer = false;
    QString loadTimerPath; // empty: the default timer file
    bool help = false;
    bool version = false;

    QuitAction quitAction = QuitAction::Plain;
    bool urlInputAllowed = false; // --url, or neither kiosk nor secure mode
    bool dragOutAllowed = false;  // --drag, or neither kiosk nor secure mode
    QString setCodes;             // after "--set:"
    QString kioskCodes;           // after "--locked:" or "--kiosk:"
};

LaunchSwitches ReadLaunchSwitches(const CommandLine& commandLine);

} // namespace tarnel
