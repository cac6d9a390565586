/*
 * Turns a key press in a keyboard view into a local action. Keys the view keeps and the Apps key
 * are sorted out first. The press then becomes a binding code, and the first local slot holding
 * that code runs through ExecuteAction. Auto-repeated presses only run again for the stepping
 * slots that LocalActionRepeats lists.
 */
#include "actions/local_key_input.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "config/action_table.h"
#include "config/key_bindings.h"

namespace tarnel {

namespace {

constexpr int kAppsKey = 93;

// Virtual keys 1..4 and 7..32 always stay with the view, and 33..40 stay only without Shift and
// Ctrl, so a modified navigation key can still be bound. Keys 5 and 6 (the mouse side buttons)
// fall outside both ranges.
bool KeptByView(int vk, bool shift, bool ctrl) {
    if ((vk >= 1 && vk <= 4) || (vk >= 7 && vk <= 32))
        return true;
    return vk >= 33 && vk <= 40 && !shift && !ctrl;
}

} // namespace

int LocalKeyCode(int vk, bool shift, bool ctrl) {
    // Codes outside 1..0xFF give 0, which LocalSlotForKey treats as no slot. For example, vk 0x41
    // with Shift and Ctrl gives 0x200 | 0x100 | 0x41 = 0x341.
    if (vk <= 0 || vk > 0xFF)
        return 0;
    return (ctrl ? kCtrlBit : 0) | (shift ? kShiftBit : 0) | vk;
}

int LocalSlotForKey(const Application& app, int vk, bool shift, bool ctrl) {
    if (KeptByView(vk, shift, ctrl) || vk == kAppsKey)
        return -1;
    const int code = LocalKeyCode(vk, shift, ctrl);
    if (code == 0)
        return -1;
    // Slots are scanned from 0 up to kLastLocalAction, so if two local slots held the same code,
    // the lower one wins.
    for (int slot = 0; slot <= kLastLocalAction; ++slot)
        if (app.settings.Keys[slot] == code)
            return slot;
    return -1;
}

bool LocalActionRepeats(int slot) {
    switch (slot) {
    case 27:  // seek back
    case 28:  // seek forward
    case 65:  // volume up
    case 66:  // volume down
    case 100: // enlarge the directory list
    case 101: // shrink it
        return true;
    default:
        return false;
    }
}

LocalKeyResult HandleLocalKey(Application& app, int vk, bool shift, bool ctrl, bool autoRepeat) {
    if (KeptByView(vk, shift, ctrl))
        return LocalKeyResult::KeptByView;
    if (vk == kAppsKey)
        return LocalKeyResult::ContextMenu;
    const int slot = LocalSlotForKey(app, vk, shift, ctrl);
    if (slot < 0)
        return LocalKeyResult::Unbound;
    // An auto-repeated press of a slot that does not repeat is dropped but still reported as
    // Action, so the view does not use the key either.
    if (!autoRepeat || LocalActionRepeats(slot))
        ExecuteAction(app, slot, true);
    return LocalKeyResult::Action;
}

} // namespace tarnel
