#pragma once

#include "base/string_table.h"
#include "ui/ui_text_table.h"
#include "ui_model/command_state.h"

#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tarnel {

// The lists the program fills at run time, each with its placeholder item while it is empty.
enum class MenuList { QuickPlaylists, Presets, Timers, MidiInstruments, Drives };

struct MenuListEntry {
    QString text;
    QIcon icon;
    bool checked = false; // the MIDI instrument in use
};

// Every menu of the player: the menu bar (slot 0) and the popups of slots 1..9, built from the definition
// tables in the active language. Enabled, checked and shortcut states come from the CommandState by code
// and reach every item of that code in every menu; a chosen item runs its action.
class MenuSet final : public QObject, public CommandStateListener {
    Q_OBJECT
public:
    static constexpr int kSlots = 10;
    static constexpr int kMidiShown = 24;

    struct Handlers {
        // Runs an action slot; from the menus always with from-user set.
        std::function<bool(int slot, bool fromUser)> executeAction;
        // Codes the menus handle themselves: volume 341..355, abort reading 419, directory list 420,
        // drive refresh 970..995.
        std::function<void(int code)> command;
        // An entry of a run-time list; for MIDI instruments the position in the whole instrument list.
        std::function<void(MenuList list, int position)> listEntry;
        // A command's state or shortcut text changed (after its menu items followed); a menu opens.
        std::function<void(int code)> commandChanged;
        std::function<void()> menuOpening;
    };

    // Builds the normal set, or the kiosk set, and registers itself as the command-state listener.
    MenuSet(CommandState& commands, Language language, bool kiosk, Handlers handlers);
    ~MenuSet() override;

    // The resource loaded into a slot (0 = empty slot).
    int resourceOfSlot(int slot) const;
    // The popup of slots 1..9 (nullptr when empty); slot 0 is the bar, see barMenus().
    QMenu* slot(int n) const;
    const std::vector<QMenu*>& barMenus() const { return m_barMenus; }
    // Puts slot 0's menus on the bar (after clearing it) and names the bar after its resource.
    void attachBar(QMenuBar* bar);
    // Every loaded item with this identifier, in slot order.
    QList<QAction*> actionsWithId(int id) const;

    // A chosen menu item: its command, list entry or nothing.
    void dispatch(int id);
    // Rebuilds one run-time list in every menu that holds it (quick lists at most 64 entries; MIDI
    // instruments: the last 24 when there are more).
    void refreshList(MenuList list, const std::vector<MenuListEntry>& entries);
    static QIcon driveIcon(int driveType); // 1 optical, 2 removable, else fixed

    // A menu of the set is open (raised by every menu shown, lowered when it hides).
    bool menuOpen() const { return m_openMenus > 0; }

    void onCommandChanged(int code) override;
    void onBusyChanged(bool busy) override;

private:
    struct Slot {
        int resource = 0;
        std::unique_ptr<QMenu> popup;
    };
    struct ListPlace {
        MenuList list;
        QMenu* menu = nullptr;
        QAction* placeholder = nullptr;
        bool global = false; // a 2xxx menu
        std::vector<QAction*> entries;
    };

    std::unique_ptr<QMenu> buildMenu(int resource, const QString& key, int& index, const QString& path);
    void fillMenu(QMenu* menu, int resource, int& index, const QString& path, bool questionMenu);
    QAction* addCommand(QMenu* menu, int resource, int id, const QString& text, bool questionMenu);
    void watchOpen(QMenu* menu);
    void apply(QAction* action) const;
    void forget(QAction* action);
    QActionGroup* radioGroup(QMenu* menu, int code);

    CommandState& m_commands;
    Handlers m_handlers;
    UiTextTable m_texts;
    std::array<Slot, kSlots> m_slots;
    int m_barResource = 0;
    std::vector<std::unique_ptr<QMenu>> m_barOwned;
    std::vector<QMenu*> m_barMenus;
    QMultiHash<int, QAction*> m_byCode;
    QHash<int, QList<QAction*>> m_byId;
    std::vector<ListPlace> m_lists;
    QHash<QMenu*, QHash<int, QActionGroup*>> m_radioGroups;
    int m_midiOffset = 0;
    int m_openMenus = 0;
};

} // namespace tarnel
