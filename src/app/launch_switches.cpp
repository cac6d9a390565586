/*
 * Turns the command line into the LaunchSwitches record, with one substring lookup in the switch
 * line per field. Because of the substring search, longer names also set the shorter ones they
 * contain: "--notaskmgr!" sets both noTaskManager and noTaskManagerKeep. Some fields are derived
 * from others after they have been read: secure from kiosk, the auto-refresh pair, the quit action
 * and the two input permissions.
 */
#include "app/launch_switches.h"

namespace tarnel {

LaunchSwitches ReadLaunchSwitches(const CommandLine& cl) {
    LaunchSwitches s;
    auto has = [&cl](QStringView name) { return cl.hasSwitch(name); };
    s.base = has(u"BASE=");
    s.portable = has(u"PORTABLE");
    s.portQuit = has(u"PORTQUIT");
    s.multiInstance = has(u"MULTIINST");
    s.enqueue = has(u"ENQUEUE");
    s.restoreRegistration = has(u"RESTOREREG");
    s.uninstallRegistration = has(u"UNINSTALLREG");
    s.keepLogs = has(u"KEEPLOGS");
    s.kiosk = has(u"LOCKED") || has(u"KIOSK");
    // Kiosk mode always implies secure mode.
    s.secure = s.kiosk || has(u"SECURE");
    s.url = has(u"URL");
    s.drag = has(u"DRAG");
    s.volume = has(u"VOLUME");
    s.cd = has(u"CD");
    s.dd = has(u"DD");
    s.shell = has(u"SHELL");
    s.noQuit = has(u"NOQUIT");
    s.shutDown = has(u"SHUTDOWN");
    s.hibernate = has(u"HIBERNATE");
    s.standby = has(u"STANDBY");
    s.led = has(u"LED");
    s.hideTask = has(u"HIDETASK");
    s.noTaskManager = has(u"NOTASKMGR");
    s.noTaskManagerKeep = has(u"NOTASKMGR!");
    s.noLoadSettings = has(u"FAILSAVE") || has(u"NOLOADSETTINGS") || has(u"DEFAULT");
    s.noFailSave = has(u"NOFAILSAVE");
    s.showFailSave = has(u"SHOWFAILSAVE");
    s.noSpectrum = has(u"NOSPECTRUM");
    s.set = has(u"SET");
    s.noMsg = has(u"NOMSG");
    s.noPlaylistMenu = has(u"NOPLMENU");
    s.noSaveList = has(u"NOSAVELIST");
    s.noSaveListMenu = has(u"NOSAVELISTMENU");
    s.save = has(u"SAVE");
    s.noSetup = has(u"NOSETUP");
    s.noSaveSettings = has(u"NOSAVESETTINGS");
    s.noAutoRefresh = has(u"NOAUTOREFRESH");
    s.noUserAutoRefresh = s.noAutoRefresh || has(u"NOUSERAUTOREFRESH");
    // --noautosetup counts only when neither --noautorefresh nor --nouserautorefresh is present.
    s.noAutoSetup = !s.noUserAutoRefresh && has(u"NOAUTOSETUP");
    s.noPresets = has(u"NOPRESETS");
    s.noTimer = has(u"NOTIMER");
    s.noLoadList = has(u"NOLOADLIST");
    s.play = has(u"PLAY");
    s.loadTimer = has(u"LOADTIMER");
    if (s.loadTimer) {
        // The value is taken with "=" first and then with ":". A null result means that separator
        // is absent. "--loadtimer:/x.tpt" gives null for the first lookup and "/x.tpt" for the
        // second. A bare --loadtimer leaves an empty path, which means the default timer file.
        s.loadTimerPath = cl.switchValue(u"LOADTIMER=");
        if (s.loadTimerPath.isNull())
            s.loadTimerPath = cl.switchValue(u"LOADTIMER:");
        s.loadTimerPath = s.loadTimerPath.trimmed();
    }
    s.help = has(u"HELP");
    s.version = has(u"VERSION");

    // The first quit switch present in this order decides; --noquit keeps the plain action (and greys quit).
    if (s.noQuit)
        s.quitAction = QuitAction::Plain;
    else if (s.shutDown)
        s.quitAction = QuitAction::ShutDownComputer;
    else if (s.hibernate)
        s.quitAction = QuitAction::Hibernate;
    else if (s.standby)
        s.quitAction = QuitAction::Standby;
    else if (s.shell)
        s.quitAction = QuitAction::SessionDialog;

    // The restriction applies only in kiosk or secure mode, and the switch lifts it. "--kiosk
    // --drag" allows dragging out but not URL input.
    s.urlInputAllowed = s.url || (!s.kiosk && !s.secure);
    s.dragOutAllowed = s.drag || (!s.kiosk && !s.secure);
    s.setCodes = cl.optionCodes(u"SET");
    // The codes after --locked: win, and --kiosk: is read only when they are empty.
    s.kioskCodes = cl.optionCodes(u"LOCKED");
    if (s.kioskCodes.isEmpty())
        s.kioskCodes = cl.optionCodes(u"KIOSK");
    return s;
}

} // namespace tarnel
