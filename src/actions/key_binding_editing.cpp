/*
 * Edits the key bindings in app.settings.Keys and keeps the rest of the program in step. After
 * each change, the shortcut texts are rebuilt, and when global play keys are on, the system-wide
 * keys are given back and taken again. A null GlobalKeyRegistration skips the system-wide part.
 */
#include "actions/key_binding_editing.h"

#include "actions/global_key_registration.h"
#include "app/application.h"
#include "ui_model/shortcut_texts.h"

namespace tarnel {

QString BindingDisplayText(const Application& app, int slot, const KeyDisplayNames& names) {
    if (slot < 0 || slot >= kActionCount)
        return {};
    return FormatBindingForDisplay(slot, app.settings.Keys[slot], names);
}

void KeyBindingsChanged(Application& app, GlobalKeyRegistration* globalKeys) {
    RefreshShortcutTexts(app);
    if (globalKeys && app.settings.GlobalPlayKeys) {
        // Off and then on, so keys dropped from the bindings are released as well.
        globalKeys->registerGlobalKeys(false);
        globalKeys->registerGlobalKeys(true);
    }
}

void BindActionKey(Application& app, int slot, int code, GlobalKeyRegistration* globalKeys) {
    if (slot < 0 || slot >= kActionCount || ActionName(slot).isEmpty())
        return;
    SetBinding(app.settings.Keys, slot, code);
    KeyBindingsChanged(app, globalKeys);
}

void UnbindActionKey(Application& app, int slot, GlobalKeyRegistration* globalKeys) {
    // Code 0 is the unbound value, which FindLocalAction never matches.
    BindActionKey(app, slot, 0, globalKeys);
}

void ResetAllActionKeys(Application& app, GlobalKeyRegistration* globalKeys) {
    app.settings.Keys = DefaultKeyBindings();
    KeyBindingsChanged(app, globalKeys);
}

void SetGlobalPlayKeys(Application& app, bool on, GlobalKeyRegistration* globalKeys) {
    if (app.settings.GlobalPlayKeys == on)
        return;
    app.settings.GlobalPlayKeys = on;
    if (globalKeys)
        globalKeys->registerGlobalKeys(on);
}

} // namespace tarnel
