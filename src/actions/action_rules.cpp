#include "actions/action_rules.h"

#include "app/application.h"

#include <initializer_list>

namespace tarnel {

namespace {

bool IsOneOf(int slot, std::initializer_list<int> members) {
    for (int s : members)
        if (s == slot)
            return true;
    return false;
}

bool Between(int slot, int first, int last) {
    return slot >= first && slot <= last;
}

// The actions that run only while the program is idle and, from the user, outside kiosk mode.
bool InFirstGroup(int slot) {
    return IsOneOf(slot, {1,   2,   3,   5,   6,   8,   9,   10,  11,  12,  13,  16,  115, 18,  118, 22,  122,
                          23,  123, 24,  124, 25,  125, 26,  126, 27,  127, 28,  128, 31,  164, 32,  165, 33,
                          166, 43,  44,  45,  46,  47,  48,  49,  51,  52,  53,  54,  55,  56,  57,  59,  60,
                          61,  62,  63,  84,  153, 85,  154, 86,  155, 88,  156, 89,  157, 90,  91,  92,  104,
                          105, 106, 107, 79,  80,  81,  82,  109, 167, 110, 168, 160, 161});
}

// The actions that run while the program is idle, also from a kiosk user (with their own limits).
bool InSecondGroup(int slot) {
    return IsOneOf(slot,
                   {4,  14, 169, 17, 116, 20, 120, 35, 144, 21,  121, 36,  145, 19,  119, 37,  146, 117,
                    30, 38, 151, 39, 152, 40, 41,  42, 108, 112, 113, 143, 147, 148, 149, 150, 162, 163}) ||
           Between(slot, 65, 77) || Between(slot, 130, 142) || Between(slot, 94, 102);
}

bool IsVolumeAction(int slot) {
    return Between(slot, 65, 77) || Between(slot, 130, 142);
}

// Conditions of single actions in the first group.
bool FirstGroupCondition(const Application& app, int slot) {
    const ShellState& shell = app.shell;
    const LaunchSwitches& sw = shell.switches;
    switch (slot) {
    case 1:
    case 3:
    case 6: // loading a playlist is greyed in secure mode like adding one
        return !shell.secure;
    case 10:
        return !sw.noSaveListMenu;
    case 11:
        return !shell.secure && !sw.noSaveListMenu;
    case 31:
    case 164:
        return !shell.kiosk && app.player.loadingState == 0;
    case 32:
    case 165:
        return app.settings.AllowFileDeleting && !shell.secure && app.player.loadingState == 0;
    case 33:
    case 166:
        return !shell.secure && app.player.loadingState == 0;
    case 48:
        return app.settings.AllowFileDeleting && !shell.secure;
    case 49:
        return !shell.secure;
    case 52:
        return !sw.noSpectrum;
    case 84:
    case 153:
        return !shell.kiosk;
    case 88:
    case 156:
    case 89:
    case 157:
    case 90:
    case 91:
        return !sw.noUserAutoRefresh;
    case 92:
        return !sw.noUserAutoRefresh && !sw.noAutoSetup && !sw.noSetup;
    case 104:
    case 107:
        return !sw.noTimer;
    case 105:
    case 106:
        return !sw.noTimer && !shell.secure;
    case 79:
    case 80:
        return !sw.noPresets && !shell.secure;
    case 81:
        return shell.settingsSaving && !sw.noSetup;
    case 82:
        return !sw.noSetup;
    default:
        return true;
    }
}

// Conditions of single actions in the second group; `restricted` is a kiosk user.
bool SecondGroupCondition(const Application& app, int slot, bool restricted) {
    const ShellState& shell = app.shell;
    const LaunchSwitches& sw = shell.switches;
    const int doubleClick = app.settings.PlaylistDoubleClick;
    if (IsVolumeAction(slot)) // the kiosk greys the volume commands unless --volume keeps them
        return !restricted || sw.volume;
    switch (slot) {
    case 14:
    case 169:
        return !sw.noQuit;
    case 17:
    case 116:
    case 20:
    case 120:
    case 35:
    case 144:
        return !restricted || doubleClick == 0;
    case 21:
    case 121:
    case 36:
    case 145:
        return !restricted || doubleClick != 2;
    case 30:
        return app.player.loadingState == 0;
    case 108:
        return !shell.kiosk;
    case 112:
        return !restricted && !shell.secure;
    case 162:
        return !restricted || sw.volume;
    default:
        return true;
    }
}

} // namespace

bool ActionsBlocked(const Application& app) {
    return app.shell.busy || app.shell.modalDepth > 0 || app.autoRefresh.reading;
}

bool ActionAllowed(const Application& app, int slot, bool fromUser) {
    // Showing the player and aborting a reading are what the user needs most while the program is busy.
    if (slot == 158 || slot == 159)
        return !app.shell.quit;
    if (slot == 170)
        return !app.shell.kiosk;
    if (ActionsBlocked(app))
        return false;
    const bool restricted = app.shell.kiosk && fromUser;
    if (InFirstGroup(slot))
        return !restricted && FirstGroupCondition(app, slot);
    if (InSecondGroup(slot))
        return SecondGroupCondition(app, slot, restricted);
    return false;
}

} // namespace tarnel
