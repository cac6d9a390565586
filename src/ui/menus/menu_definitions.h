#pragma once

#include <cstdint>
#include <span>

namespace tarnel {

enum class MenuItemKind : std::uint8_t {
    Command, // an item with its identifier
    Separator,
    PopupBegin,      // opens a submenu (id 0, or an id whose command state greys the whole submenu)
    PopupEnd,        // closes the innermost submenu
    ListPlaceholder, // where a run-time list goes; shown while the list is empty
};

struct MenuItemDef {
    MenuItemKind kind = MenuItemKind::Command;
    int id = 0;
};

// One menu resource. A bar's top level holds only submenus; a popup resource lists its items directly.
struct MenuResourceDef {
    int resource = 0;
    bool bar = false;
    std::span<const MenuItemDef> items;
};

std::span<const MenuResourceDef> MenuResources();
// nullptr for a resource that does not exist.
const MenuResourceDef* FindMenuResource(int resource);

} // namespace tarnel
