#pragma once

namespace tarnel {

class Application;

// What a key press in one of the player's keyboard views turns into.
enum class LocalKeyResult {
    KeptByView,  // editing, Enter, Escape, Tab, Backspace, and plain navigation keys move the selection
    ContextMenu, // the Apps key opens the view's context menu
    Action,      // the key is bound to a local action, which was offered to the dispatcher
    Unbound,     // nothing is bound to the key; the view may use it
};

// The binding code of a key press: virtual key plus the Shift (0x100) and Ctrl (0x200) bits.
int LocalKeyCode(int vk, bool shift, bool ctrl);

// The local slot that a key press runs, -1 for none (also for keys the view keeps).
int LocalSlotForKey(const Application& app, int vk, bool shift, bool ctrl);

// Whether holding down the key of `slot` runs it again with the keyboard's repeat: stepping actions do
// (seeking, volume steps, moving the selection, resizing the directory list); the rest, mostly toggles and
// dialogs, run once per press.
bool LocalActionRepeats(int slot);

// A key press from a keyboard view (or a mouse side button: vk 5 or 6). `autoRepeat` is a press the
// keyboard generated while the key is held.
LocalKeyResult HandleLocalKey(Application& app, int vk, bool shift, bool ctrl, bool autoRepeat);

} // namespace tarnel
