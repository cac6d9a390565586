/*
 * Timer-menu operations that forward to the timer modules.
 */
#include "actions/area_operations.h"
#include "app/application.h"
#include "timers/timer_files.h"
#include "timers/timer_scheduler.h"

namespace tarnel::operations {

void ShowTimers(Application& app, int) {
    // Without a timer screen the command does nothing.
    if (app.timers.screen != nullptr)
        app.timers.screen->showView();
}

void ImportTimers(Application& app, int) {
    ChooseAndImportTimerFile(app);
}

void ExportTimers(Application& app, int) {
    // The export is called with an empty path and false.
    ExportTimerFile(app, QString(), false);
}

void ClearTimers(Application& app, int) {
    // Clearing is refused while the timers are busy.
    if (!app.timers.busy)
        ClearAllTimers(app);
}

} // namespace tarnel::operations
