#pragma once

#include "config/action_table.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

namespace tarnel {

// A binding code: the virtual key in bits 0..7, plus Shift and Ctrl. 0 = unbound. Alt is never part of a
// code: global keys add Ctrl+Alt themselves.
inline constexpr int kShiftBit = 0x100;
inline constexpr int kCtrlBit = 0x200;
inline int BindingKey(int code) {
    return code & 0xFF;
}

// The binding of every action slot.
struct KeyBindings {
    std::array<int, kActionCount> codes{};
    int operator[](int slot) const { return codes[static_cast<std::size_t>(slot)]; }
    bool operator==(const KeyBindings&) const = default;
};

struct ParsedBinding {
    int slot = 0;
    int code = 0;
};

// Reads an action name and a binding text such as "CTRL+SHIFT+X", "0X41", "$41" or "" (unbound); both are
// upper-cased by the caller. Nothing when the action is unknown or the key cannot be read.
std::optional<ParsedBinding> ParseBinding(QStringView upperActionName, QStringView upperBinding);

// Stores `code` for `slot` and takes it away from every other slot of the same group (local or global):
// one key runs one local action and one global action at most.
void SetBinding(KeyBindings& bindings, int slot, int code);

// Applies the lines "Name = binding" of a bindings text (8-bit); lines without "=" and lines that cannot be
// read are skipped. Does not clear what is bound already.
void ApplyBindingsText(KeyBindings& bindings, QByteArrayView text);
// The bindings a new installation starts with, from the compiled-in default bindings text. Also what
// "Default bindings" on the keyboard options page resets every key to.
KeyBindings DefaultKeyBindings();

// "Ctrl+", then "Shift+", then the key's file name: how settings and presets store a binding; empty for 0.
QString FormatBindingForFile(int code);

// The texts a shown binding is made of. The key names come from the keyboard layout.
struct KeyDisplayNames {
    QString ctrl, alt, shift; // the localised modifier names
    QString unbound;          // "???"
    QString mouseBack, mouseForward;
    std::function<QString(int vk)> layoutKeyName; // empty when the layout has no name for the key
};

// The text shown in menus and on the keyboard options page. Global bindings show the Ctrl+Alt that the
// system adds, except on special keys, which are taken without it.
QString FormatBindingForDisplay(int slot, int code, const KeyDisplayNames& names);

} // namespace tarnel
