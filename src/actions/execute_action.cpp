/*
 * Runs actions through the dispatcher. ActionAllowed decides first; then the slot's table
 * operation runs, or, when the slot has no operation but names what it waits for, one log line
 * reports the gap. The same table greys menu commands whose action lacks an operation, and a key
 * press finds its local action by the bound code.
 */
#include "actions/execute_action.h"

#include "actions/action_operations.h"
#include "actions/action_rules.h"
#include "app/application.h"
#include "config/action_table.h"
#include "ui_model/menu_codes.h"

namespace tarnel {

void ExecuteAction(Application& app, int slot, bool fromUser) {
    if (!ActionAllowed(app, slot, fromUser))
        return;
    const ActionOperation& op = ActionOperationFor(slot);
    if (op.run) {
        op.run(app, slot);
        return;
    }
    // An entry with neither an operation nor a name stays silent.
    if (op.waitsFor)
        app.log(QLatin1String("Action ") + ActionName(slot).toString() +
                QLatin1String(" is not available (") + QLatin1String(op.waitsFor) + u')');
}

void GreyActionsWithoutOperation(Application& app) {
    for (int code = 0; code < CommandState::kCodes; ++code) {
        const int slot = ActionSlotForMenuCode(code);
        if (slot >= 0)
            app.commands.setOperational(code, ActionOperationFor(slot).run != nullptr);
    }
}

bool FindLocalAction(Application& app, int code) {
    // Code 0 is what an unbound slot holds, so it must never match.
    if (code == 0)
        return false;
    for (int slot = 0; slot <= kLastLocalAction; ++slot) {
        if (app.settings.Keys[slot] == code) {
            ExecuteAction(app, slot, true);
            return true;
        }
    }
    return false;
}

} // namespace tarnel
