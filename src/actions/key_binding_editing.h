#pragma once

#include "config/key_bindings.h"

#include <QString>

namespace tarnel {

class Application;
class GlobalKeyRegistration;

// The keyboard options page's operations. Each change rebuilds the menus' shortcut texts and, while the
// global keys are on, takes the global keys again so that the system follows the new bindings.
// `globalKeys` may be null where no global keys exist (tests, a session without them).

// The text of a slot's binding on the page ("???" when unbound).
QString BindingDisplayText(const Application& app, int slot, const KeyDisplayNames& names);

// "Bind...": the captured key (virtual key with Shift and Ctrl) becomes the slot's; the key leaves every
// other slot of the same group.
void BindActionKey(Application& app, int slot, int code, GlobalKeyRegistration* globalKeys);
// "Unbind".
void UnbindActionKey(Application& app, int slot, GlobalKeyRegistration* globalKeys);
// "Default bindings" (after the page's confirmation): every key back to the built-in bindings.
void ResetAllActionKeys(Application& app, GlobalKeyRegistration* globalKeys);
// The "Global play keys" check box.
void SetGlobalPlayKeys(Application& app, bool on, GlobalKeyRegistration* globalKeys);

// After the bindings changed by other means (a preset's Key lines): shortcut texts and global keys follow.
void KeyBindingsChanged(Application& app, GlobalKeyRegistration* globalKeys);

} // namespace tarnel
