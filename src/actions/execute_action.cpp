#include "actions/execute_action.h"

#include "actions/action_operations.h"
#include "actions/action_rules.h"
#include "app/application.h"
#include "config/action_table.h"

#include <QLoggingCategory>

namespace tarnel {

namespace {

Q_LOGGING_CATEGORY(lcActions, "tarnel.actions")

} // namespace

void ExecuteAction(Application& app, int slot, bool fromUser) {
    if (!ActionAllowed(app, slot, fromUser))
        return;
    const ActionOperation& op = ActionOperationFor(slot);
    if (op.run) {
        op.run(app, slot);
        return;
    }
    if (op.waitsFor)
        qCInfo(lcActions) << "action" << ActionName(slot) << "has no operation yet:" << op.waitsFor;
}

bool FindLocalAction(Application& app, int code) {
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
