/*
 * Applies IR-timer commands to the timer list at the current minute of day and refreshes the
 * timers, doing nothing while the timers are busy.
 */
#include "timers/ir_timer.h"

#include "app/application.h"
#include "timers/timer_scheduler.h"

namespace tarnel {

namespace {

void Apply(Application& app, IrTimerCommand command) {
    if (app.timers.busy)
        return;
    ApplyIrTimerCommand(app.timers.list, command, MinuteOfDay(app), IrTimerRecord(app));
    RefreshTimers(app);
}

} // namespace

void RemoveIrTimer(Application& app) {
    Apply(app, IrTimerCommand::Remove);
}

void ExtendIrTimer(Application& app) {
    Apply(app, IrTimerCommand::Extend);
}

void ShortenIrTimer(Application& app) {
    Apply(app, IrTimerCommand::Shorten);
}

void SetIrTimer(Application& app, int minutes) {
    // Only these four values act, mapped to commands 515 to 518: 60 gives 514 + 2 = 516.
    if (minutes == 30 || minutes == 60 || minutes == 90 || minutes == 120)
        Apply(app, static_cast<IrTimerCommand>(514 + minutes / 30));
}

int IrTimerRemainingMinutes(const Application& app) {
    const TimerList& list = app.timers.list;
    // -1 when no IR timer is set.
    return list.hasIrTimer() ? list.remainingMinutes(list.irIndex, MinuteOfDay(app)) : -1;
}

} // namespace tarnel
