/*
 * Refresh-menu operations: autorefresh now or delayed, drive refreshing, the setup dialog, and the
 * directory-list commands, each forwarding to the refresh modules.
 */
#include "actions/area_operations.h"
#include "app/application.h"
#include "refresh/auto_refresh.h"
#include "refresh/delayed_auto_refresh.h"
#include "refresh/directory_list_operations.h"
#include "refresh/drives.h"

namespace tarnel::operations {

// Perform autorefresh: without folders only the directory list is rebuilt; nothing while a reading runs.
void PerformAutoRefreshCommand(Application& app, int) {
    // The command does nothing while a reading is already running.
    if (!app.autoRefresh.reading)
        PerformAutoRefresh(app, AutoRefreshCause::Command);
}

void DelayedAutoRefreshCommand(Application& app, int) {
    StartDelayedAutoRefresh(app);
}

void RefreshAllDrives(Application& app, int) {
    RefreshDriveContent(app, -1);
}

void AutoRefreshSetupAction(Application& app, int) {
    AutoRefreshSetupCommand(app);
}

// Go to directory list (94), the positions (95..98), toggle (99), enlarge (100), shrink (101).
void DirectoryListCommand(Application& app, int slot) {
    DirectoryListPort* screen = app.directoryList.screen;
    // When a welcome view was left, the toggle (slot 99) stops there, so that press only brings
    // back the list; the other slots carry on.
    if (screen != nullptr && screen->leaveWelcomeView() && slot == 99)
        return;
    switch (slot) {
    case 94:
        GoToDirectoryList(app);
        break;
    case 95:
    case 96:
    case 97:
    case 98:
        // Slots 95..98 give alignments 0..3.
        SetDirectoryListAlignment(app, slot - 95);
        break;
    case 99:
        ToggleDirectoryList(app);
        break;
    case 100:
    case 101:
        // Slot 100 enlarges the list and slot 101 shrinks it.
        ResizeDirectoryList(app, slot == 100);
        break;
    default:
        break;
    }
}

} // namespace tarnel::operations
