#pragma once

#include "config/key_bindings.h"

#include <QString>
#include <functional>

namespace tarnel {

class Application;
class StringTable;

// The localised modifier names and the mouse-button texts of the string table. `layoutKeyName` names a key
// as the keyboard layout does; without one, the key's file name stands in ("PgUp", "F5", "Num0").
KeyDisplayNames DisplayNamesFromStrings(const StringTable& strings,
                                        std::function<QString(int vk)> layoutKeyName = {});

// The text after the tab of menu item 1000 + code (local) and 2000 + code (global): the bound key of the
// action the item runs, empty when it is unbound or the item runs no action.
QString LocalShortcutText(const Application& app, int code, const KeyDisplayNames& names);
QString GlobalShortcutText(const Application& app, int code, const KeyDisplayNames& names);

// Sets the shortcut texts of every command code from the bindings (start-up and after every change).
void RefreshShortcutTexts(Application& app, const KeyDisplayNames& names);
void RefreshShortcutTexts(Application& app);

} // namespace tarnel
