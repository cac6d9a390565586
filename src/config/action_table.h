#pragma once

#include <QStringView>
#include <array>

namespace tarnel {

// Every user command is an action in a numbered slot. Slots 0..113 act while the player has the focus
// (local), 115..170 also while another program has it (global). Names are the program's vocabulary: the
// keys of the "Key" lines in settings and presets and the event codes of timers.
inline constexpr int kActionCount = 171;
inline constexpr int kLastLocalAction = 113;
inline constexpr int kFirstGlobalAction = 115;
// The description of slot n on the keyboard options page is string kActionDescriptionBase + n.
inline constexpr int kActionDescriptionBase = 3700;

struct ActionInfo {
    QStringView name;           // empty for an unused slot
    std::array<int, 2> codes{}; // the menu command codes that show or run it; 0 = none
};

const ActionInfo& Action(int slot);
inline QStringView ActionName(int slot) {
    return Action(slot).name;
}
inline bool IsLocalAction(int slot) {
    return slot >= 0 && slot <= kLastLocalAction;
}
inline bool IsGlobalAction(int slot) {
    return slot >= kFirstGlobalAction && slot < kActionCount;
}

// The slot whose name, upper-cased, equals `upperName`; -1 for none. Unused slots have no name and are
// never found, not even by an empty name.
int ActionSlotByName(QStringView upperName);

} // namespace tarnel
