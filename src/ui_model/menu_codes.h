#pragma once

namespace tarnel {

// The action slot a menu command code runs (from the user), or -1 when the code is handled by the menus
// themselves (volume steps, lists, directory and history lists) or does nothing.
int ActionSlotForMenuCode(int code);

} // namespace tarnel
