#include "ui_model/shortcut_texts.h"

#include "app/application.h"
#include "config/action_table.h"
#include "config/virtual_keys.h"

namespace tarnel {

namespace {

// The file name of a key stands in for the layout's; the generic "0x.." names count as none.
QString FileKeyName(int vk) {
    const QString& name = KeyName(vk);
    return name.startsWith(QLatin1String("0x")) ? QString() : name;
}

QString BoundText(const Application& app, int slot, const KeyDisplayNames& names) {
    const int code = app.settings.Keys[slot];
    return code == 0 ? QString() : FormatBindingForDisplay(slot, code, names);
}

// The first slot from `first` to `last` that a menu item with `code` shows.
int SlotForCode(int code, int first, int last) {
    for (int slot = first; slot <= last; ++slot)
        for (int c : Action(slot).codes)
            if (c == code)
                return slot;
    return -1;
}

} // namespace

KeyDisplayNames DisplayNamesFromStrings(const StringTable& strings,
                                        std::function<QString(int vk)> layoutKeyName) {
    KeyDisplayNames names;
    names.ctrl = strings.text(3980);
    names.alt = strings.text(3981);
    names.shift = strings.text(3982);
    names.unbound = strings.text(3990);
    names.mouseBack = strings.text(3995);
    names.mouseForward = strings.text(3996);
    names.layoutKeyName = layoutKeyName ? std::move(layoutKeyName) : FileKeyName;
    return names;
}

QString LocalShortcutText(const Application& app, int code, const KeyDisplayNames& names) {
    // Play and Pause have no code in the action table; "All drives" also sits on code 20.
    const int slot = code == 102   ? 17
                     : code == 103 ? 18
                     : code == 20  ? 4
                                   : SlotForCode(code, 0, kLastLocalAction);
    return slot < 0 || code <= 0 ? QString() : BoundText(app, slot, names);
}

QString GlobalShortcutText(const Application& app, int code, const KeyDisplayNames& names) {
    // Play and Pause show their own global key, else the shared Play/Pause key.
    if (code == 102 || code == 103) {
        const int own = code == 102 ? 116 : 118;
        return app.settings.Keys[own] != 0 ? BoundText(app, own, names) : BoundText(app, 117, names);
    }
    if (code >= 345 && code <= 355)
        return {};
    const int slot = code <= 0 ? -1 : SlotForCode(code, kFirstGlobalAction, kActionCount - 1);
    return slot < 0 ? QString() : BoundText(app, slot, names);
}

void RefreshShortcutTexts(Application& app, const KeyDisplayNames& names) {
    for (int code = 0; code < CommandState::kCodes; ++code)
        app.commands.setShortcutText(code, LocalShortcutText(app, code, names),
                                     GlobalShortcutText(app, code, names));
}

void RefreshShortcutTexts(Application& app) {
    RefreshShortcutTexts(app, DisplayNamesFromStrings(app.strings));
}

} // namespace tarnel
