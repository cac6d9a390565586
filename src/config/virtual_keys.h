#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace tarnel {

// Key codes stay Windows virtual-key codes wherever they are stored (settings, presets, the default
// bindings), so files move between installations unchanged. This is the one place that knows what they
// mean on this system: their names in files, the X keysym that a global key grabs and the Qt key that a
// local key press arrives as.

inline constexpr int kVirtualKeyCount = 256;
inline constexpr int kMouseBackKey = 5;    // first mouse side button
inline constexpr int kMouseForwardKey = 6; // second mouse side button

// The name of a key in files: "PgUp", "F5", "Num0", "OemPlus", ... or "0x" and two upper-case hex digits
// for keys without one; empty for 0 and for codes outside 0..255. Never translated.
const QString& KeyName(int vk);
// The first key (from 0 up) whose name, upper-cased, equals `upperName`; -1 when none does. An empty name
// is key 0.
int VirtualKeyFromName(QStringView upperName);

// Browser, volume, media and OEM keys: global bindings grab them without Ctrl+Alt.
bool IsSpecialKey(int vk);

// The X keysym of a key for grabbing it globally; 0 when the key has none.
std::uint32_t KeysymForVirtualKey(int vk);
// The Qt key (Qt::Key, plus Qt::KeypadModifier for the number pad) of a key; 0 when it has none.
int QtKeyForVirtualKey(int vk);
// The key a Qt key press stands for; 0 when none. `keypad` tells number-pad keys from the main block.
int VirtualKeyFromQtKey(int qtKey, bool keypad);

} // namespace tarnel
