/*
 * Builds each menu of the set from the definition tables and keeps it in step with the
 * CommandState. The constructor turns slot 0's resource into the bar's top-level menus and every
 * other slot's resource into a popup, through fillMenu and addCommand, which register each item
 * both by identifier (m_byId) and by command code (m_byCode). A CommandState change reaches
 * onCommandChanged, which reapplies state to every item of that code. A chosen item goes to
 * dispatch, which routes it to an action slot, an own command or a list entry. refreshList swaps a
 * run-time list's placeholders for its entries and back.
 */
#include "ui/menus/menu_set.h"

#include "ui/menus/menu_definitions.h"
#include "ui_model/menu_codes.h"

#include <QActionGroup>
#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace tarnel {

namespace {

// Resources per slot: menu bar, drop menu, advanced, menu, volume, playlist context, busy tray, reading
// tray, previously played context, MIDI instruments. 0 leaves the slot empty.
constexpr std::array<int, MenuSet::kSlots> kNormalSlots = {1000, 1050, 1100, 1110, 1120,
                                                           1060, 1140, 1141, 1065, 1040};
// The kiosk set has its own bar, advanced, playlist-context and previously-played resources, and
// leaves the menu slot, both tray slots and the MIDI slot empty.
constexpr std::array<int, MenuSet::kSlots> kKioskSlots = {1010, 1050, 1130, 0, 1120, 1070, 0, 0, 1075, 0};

// The drop menu is a question: its answer is the chosen item, nothing is dispatched.
constexpr int kQuestionMenu = 1050;

// An inclusive range of command codes whose items in one menu share one radio group; radioGroup
// keys the group by the range's first code.
struct RadioRange {
    int first;
    int last;
};
constexpr std::array<RadioRange, 4> kRadioRanges = {{{110, 112}, {330, 333}, {345, 355}, {424, 427}}};

// Where a run-time list sits: the placeholder's command code and the identifier of entry 0. Entry
// i of the drives gets 1970 + i in a 1xxx menu and 2970 + i in a 2xxx menu, so its code 970 + i
// falls in the own-command range that dispatch hands to the command handler.
struct ListInfo {
    MenuList list;
    int placeholderCode;
    int base;       // identifier of entry 0 in 1xxx menus
    int globalBase; // and in 2xxx menus
};
// The bases match the identifier ranges dispatch decodes: 64 identifiers each from 3000, 4000 and
// 5000, and 498 each from 6000 and 6500 for MIDI instruments.
constexpr std::array<ListInfo, 5> kLists = {{
    {MenuList::QuickPlaylists, 33, 3000, 3000},
    {MenuList::Presets, 463, 4000, 4000},
    {MenuList::Timers, 445, 5000, 5000},
    {MenuList::MidiInstruments, 454, 6000, 6500},
    {MenuList::Drives, 23, 1970, 2970},
}};

// nullptr when the code belongs to no list; fillMenu then keeps the placeholder as a plain command
// and records no ListPlace.
const ListInfo* ListOfPlaceholder(int code) {
    for (const ListInfo& l : kLists)
        if (l.placeholderCode == code)
            return &l;
    return nullptr;
}

// Falls back to the first list for a value not in kLists, though every MenuList value is listed
// there.
const ListInfo& InfoOf(MenuList list) {
    for (const ListInfo& l : kLists)
        if (l.list == list)
            return l;
    return kLists[0];
}

// Only identifiers 1000..2999 carry a command code: 1123 and 2123 both give 123, while 0 and list
// identifiers from 3000 up give -1, which apply treats as having no command state.
int CodeOf(int id) {
    return id >= 1000 && id < 3000 ? id % 1000 : -1;
}

} // namespace

// The texts are loaded first because every title and item text is looked up while the menus are
// built. A slot whose resource is not found keeps its default: resource 0 and no popup.
MenuSet::MenuSet(CommandState& commands, Language language, bool kiosk, Handlers handlers)
    : m_commands(commands), m_handlers(std::move(handlers)) {
    m_texts.load(language);
    const auto& resources = kiosk ? kKioskSlots : kNormalSlots;
    for (int n = 0; n < kSlots; ++n) {
        const MenuResourceDef* def = FindMenuResource(resources[static_cast<std::size_t>(n)]);
        if (def == nullptr)
            continue;
        // Items of the question menu get no triggered connection in addCommand, so choosing one
        // dispatches nothing.
        const bool question = def->resource == kQuestionMenu;
        // At the bar's top level only PopupBegin items make menus; anything else between them is
        // skipped. The menus are numbered by their position among these submenus, so the first
        // one's text key is "M<resource>/P0" and its children's paths begin with "0.".
        if (n == 0) {
            m_barResource = def->resource;
            int index = 0;
            int pos = 0;
            while (index < static_cast<int>(def->items.size())) {
                const MenuItemDef& item = def->items[static_cast<std::size_t>(index++)];
                if (item.kind != MenuItemKind::PopupBegin)
                    continue;
                const QString path = QString::number(pos++);
                auto menu = std::make_unique<QMenu>(
                    m_texts.text(QStringLiteral("M%1/P%2").arg(def->resource).arg(path)));
                menu->setObjectName(QStringLiteral("menu%1/P%2").arg(def->resource).arg(path));
                watchOpen(menu.get());
                // index is passed by reference: fillMenu returns with it just past this submenu's
                // PopupEnd, so the loop resumes at the next top-level item.
                fillMenu(menu.get(), def->resource, index, path + u'.', question);
                m_barMenus.push_back(menu.get());
                // The bar menus are owned here rather than by a bar, so attachBar can clear a bar
                // and fill it again without destroying them; m_barMenus holds the same pointers in
                // order.
                m_barOwned.push_back(std::move(menu));
            }
            continue;
        }
        // A popup resource is filled from its first item with an empty path, so its submenus are
        // numbered "0", "1" and so on by position.
        auto menu = std::make_unique<QMenu>();
        menu->setObjectName(QStringLiteral("menu%1").arg(def->resource));
        watchOpen(menu.get());
        int index = 0;
        fillMenu(menu.get(), def->resource, index, QString(), question);
        m_slots[static_cast<std::size_t>(n)] = {def->resource, std::move(menu)};
    }
    // The listener is set only after every item is registered, so each change reported to
    // onCommandChanged finds all items; onBusyChanged then sets the bar menus to the present busy
    // state.
    m_commands.setListener(this);
    onBusyChanged(m_commands.busy());
}

// Removes the listener so the CommandState stops calling into this object once it is destroyed.
MenuSet::~MenuSet() {
    m_commands.setListener(nullptr);
}

// Recursive descent over one resource: index is the shared cursor into its items, and the call
// returns at the PopupEnd that closes this menu or at the end of the items. pos counts every item
// at this level, separators and commands included, so a submenu that follows a command and a
// separator gets the path suffix "2".
void MenuSet::fillMenu(QMenu* menu, int resource, int& index, const QString& path, bool question) {
    const MenuResourceDef* def = FindMenuResource(resource);
    int pos = 0;
    while (index < static_cast<int>(def->items.size())) {
        const MenuItemDef& item = def->items[static_cast<std::size_t>(index++)];
        switch (item.kind) {
        case MenuItemKind::PopupEnd:
            return;
        case MenuItemKind::Separator:
            menu->addSeparator();
            break;
        case MenuItemKind::Command:
            addCommand(menu, resource, item.id,
                       m_texts.text(QStringLiteral("M%1/%2").arg(resource).arg(item.id)), question);
            break;
        // The placeholder is an ordinary command item until refreshList takes it out. It is
        // recorded as a place of its list when its code names one; global marks a 2xxx menu, whose
        // entries then take globalBase.
        case MenuItemKind::ListPlaceholder: {
            QAction* a =
                addCommand(menu, resource, item.id,
                           m_texts.text(QStringLiteral("M%1/%2").arg(resource).arg(item.id)), question);
            if (const ListInfo* l = ListOfPlaceholder(item.id % 1000))
                m_lists.push_back({l->list, menu, a, item.id >= 2000, {}});
            break;
        }
        // A submenu's text key is its identifier when it has one, else its path. The submenu is
        // parented to its menu, which deletes it.
        case MenuItemKind::PopupBegin: {
            const QString subPath = path + QString::number(pos);
            const QString key = item.id != 0 ? QStringLiteral("M%1/%2").arg(resource).arg(item.id)
                                             : QStringLiteral("M%1/P%2").arg(resource).arg(subPath);
            auto* sub = new QMenu(m_texts.text(key), menu);
            sub->setObjectName(QStringLiteral("menu%1/P%2").arg(resource).arg(subPath));
            watchOpen(sub);
            menu->addMenu(sub);
            // With an identifier, the submenu's own action is registered like a command so the
            // CommandState can grey the whole submenu; apply stops before the check mark and
            // shortcut text for it.
            if (item.id != 0) {
                QAction* a = sub->menuAction();
                a->setObjectName(QStringLiteral("m%1").arg(item.id));
                a->setData(item.id);
                a->setProperty("baseText", a->text());
                m_byId[item.id].append(a);
                m_byCode.insert(CodeOf(item.id), a);
                apply(a);
            }
            fillMenu(sub, resource, index, subPath + u'.', question);
            break;
        }
        }
        ++pos;
    }
}

// The item is a child of its menu and keeps its plain text in "baseText", from which apply
// rebuilds the shown text each time, so shortcut text never piles up. An item whose code lies in a
// radio range joins that menu's group.
QAction* MenuSet::addCommand(QMenu* menu, int, int id, const QString& text, bool question) {
    auto* a = new QAction(text, menu);
    a->setObjectName(QStringLiteral("m%1").arg(id));
    a->setData(id);
    a->setProperty("baseText", text);
    menu->addAction(a);
    if (QActionGroup* group = radioGroup(menu, CodeOf(id)))
        group->addAction(a);
    if (!question)
        connect(a, &QAction::triggered, this, [this, a] {
            const int chosen = a->data().toInt();
            dispatch(chosen);
            // Qt toggles checkable items on its own; the command state decides.
            if (m_byId.value(chosen).contains(a))
                apply(a);
        });
    m_byId[id].append(a);
    if (CodeOf(id) >= 0)
        m_byCode.insert(CodeOf(id), a);
    apply(a);
    return a;
}

// One group per menu and per range, created on first need and parented to the menu. Example: code
// 347 lies in 345..355, so every item of codes 345..355 in that menu shares the group keyed 345.
// ExclusiveOptional lets every item of a group be unchecked at once.
QActionGroup* MenuSet::radioGroup(QMenu* menu, int code) {
    for (const RadioRange& r : kRadioRanges) {
        if (code < r.first || code > r.last)
            continue;
        QActionGroup*& group = m_radioGroups[menu][r.first];
        if (group == nullptr) {
            group = new QActionGroup(menu);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        return group;
    }
    return nullptr;
}

// Counts the menus shown, nested submenus included, so menuOpen stays true while any of them is
// up; the count never drops below zero when a hide arrives without its show.
void MenuSet::watchOpen(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this] {
        ++m_openMenus;
        if (m_handlers.menuOpening)
            m_handlers.menuOpening();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { m_openMenus = std::max(0, m_openMenus - 1); });
}

// Items without a command code, such as list entries from 3000 up, are left untouched, so
// refreshList's check marks on MIDI instruments stay. An item is enabled only when its code is
// both enabled and operational.
void MenuSet::apply(QAction* a) const {
    const int id = a->data().toInt();
    const int code = CodeOf(id);
    if (code < 0)
        return;
    const CommandState::Entry& e = m_commands.entry(code);
    a->setEnabled(e.enabled && e.operational);
    if (a->menu() != nullptr)
        return; // a submenu: only greyed as a whole
    // An unchecked item shows no box, as menus traditionally do.
    a->setCheckable(e.checked);
    a->setChecked(e.checked);
    // Items with identifiers from 2000 show the global key, the others the local one; the tab puts
    // the key in the menu's shortcut column, so "Play" with key "P" reads "Play\tP".
    const QString key = id < 2000 ? e.localKey : e.globalKey;
    const QString base = a->property("baseText").toString();
    a->setText(key.isEmpty() ? base : base + u'\t' + key);
}

// Slot 0 answers the bar's resource; a slot out of range gives 0, like an empty one.
int MenuSet::resourceOfSlot(int n) const {
    if (n == 0)
        return m_barResource;
    return n > 0 && n < kSlots ? m_slots[static_cast<std::size_t>(n)].resource : 0;
}

QMenu* MenuSet::slot(int n) const {
    return n > 0 && n < kSlots ? m_slots[static_cast<std::size_t>(n)].popup.get() : nullptr;
}

// Clearing first keeps a reattached bar from holding the menus twice; the busy state is then
// reapplied to the bar menus.
void MenuSet::attachBar(QMenuBar* bar) {
    bar->clear();
    bar->setObjectName(QStringLiteral("menu%1").arg(m_barResource));
    for (QMenu* menu : m_barMenus)
        bar->addMenu(menu);
    onBusyChanged(m_commands.busy());
}

QList<QAction*> MenuSet::actionsWithId(int id) const {
    return m_byId.value(id);
}

// An action slot mapped to the code takes precedence over everything else. Only volume 341, 342
// and 345..355, abort 419, directory 420 and drive refresh 970..995 reach the command handler;
// volume is dropped while busy and every other code is dropped. Drive entries, identifiers
// 1970..1995 or 2970..2995, arrive here as codes 970..995.
void MenuSet::dispatch(int id) {
    if (id >= 1000 && id < 3000) {
        const int code = id % 1000;
        const int slot = ActionSlotForMenuCode(code);
        if (slot >= 0) {
            if (m_handlers.executeAction)
                m_handlers.executeAction(slot, true);
            return;
        }
        const bool volume = code == 341 || code == 342 || (code >= 345 && code <= 355);
        const bool own = volume || code == 419 || code == 420 || (code >= 970 && code <= 995);
        if (!own || (volume && m_commands.busy()))
            return;
        if (m_handlers.command)
            m_handlers.command(code);
        return;
    }
    auto entry = [this](MenuList list, int position) {
        if (m_handlers.listEntry)
            m_handlers.listEntry(list, position);
    };
    // MIDI positions add m_midiOffset: with 30 instruments and 24 shown the offset is 6, so
    // identifier 6003 reports position 9 in the whole list.
    if (id >= 3000 && id < 3064)
        entry(MenuList::QuickPlaylists, id - 3000);
    else if (id >= 4000 && id < 4064)
        entry(MenuList::Presets, id - 4000);
    else if (id >= 5000 && id < 5064)
        entry(MenuList::Timers, id - 5000);
    else if (id >= 6000 && id < 6498)
        entry(MenuList::MidiInstruments, id - 6000 + m_midiOffset);
    else if (id >= 6500 && id < 6998)
        entry(MenuList::MidiInstruments, id - 6500 + m_midiOffset);
}

// Must run before the action is deleted so neither index keeps a dangling pointer; an identifier
// left with no actions is removed, so actionsWithId then returns an empty list.
void MenuSet::forget(QAction* a) {
    const int id = a->data().toInt();
    m_byId[id].removeAll(a);
    if (m_byId[id].isEmpty())
        m_byId.remove(id);
    m_byCode.remove(CodeOf(id), a);
}

// The caps match dispatch's ranges: 64 entries per quick list, 26 drives (codes 970..995), and the
// last 24 MIDI instruments. Example: 30 instruments give first 6, count 24 and m_midiOffset 6;
// other lists leave the offset as it was.
void MenuSet::refreshList(MenuList list, const std::vector<MenuListEntry>& entries) {
    const ListInfo& info = InfoOf(list);
    std::size_t first = 0;
    std::size_t count = entries.size();
    if (list == MenuList::MidiInstruments && count > kMidiShown) {
        first = count - kMidiShown;
        count = kMidiShown;
    } else if (list == MenuList::Drives) {
        count = std::min<std::size_t>(count, 26);
    } else if (list != MenuList::MidiInstruments) {
        count = std::min<std::size_t>(count, 64);
    }
    if (list == MenuList::MidiInstruments)
        m_midiOffset = static_cast<int>(first);

    for (ListPlace& place : m_lists) {
        if (place.list != list)
            continue;
        // The placeholder goes back where the old entries began, then the old entries go.
        if (!place.entries.empty()) {
            // Putting the placeholder back before the first old entry keeps the list's position
            // once the old entries go; with no new entries it simply stays visible.
            place.menu->insertAction(place.entries.front(), place.placeholder);
            for (QAction* old : place.entries) {
                forget(old);
                place.menu->removeAction(old);
                delete old;
            }
            place.entries.clear();
        }
        if (count == 0)
            continue;
        QActionGroup* group = nullptr;
        if (list == MenuList::MidiInstruments) {
            group = new QActionGroup(place.menu);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        for (std::size_t i = 0; i < count; ++i) {
            const MenuListEntry& e = entries[first + i];
            // Entry i takes base + i, or globalBase + i in a 2xxx menu, matching the decoding in
            // dispatch.
            const int id = (place.global ? info.globalBase : info.base) + static_cast<int>(i);
            auto* a = new QAction(e.icon, e.text, place.menu);
            a->setObjectName(QStringLiteral("m%1").arg(id));
            a->setData(id);
            a->setProperty("baseText", e.text);
            // Only MIDI entries are checkable, in a fresh exclusive group per refresh. Drive
            // entries, whose codes are 970 and up, do take enabled state and shortcut text from
            // the CommandState through apply.
            if (group != nullptr) {
                group->addAction(a);
                a->setCheckable(e.checked);
                a->setChecked(e.checked);
            }
            connect(a, &QAction::triggered, this, [this, a] {
                const int chosen = a->data().toInt();
                dispatch(chosen);
            });
            // New entries go before the placeholder in order; the placeholder then leaves the
            // menu.
            place.menu->insertAction(place.placeholder, a);
            m_byId[id].append(a);
            if (CodeOf(id) >= 0)
                m_byCode.insert(CodeOf(id), a);
            apply(a);
            place.entries.push_back(a);
        }
        place.menu->removeAction(place.placeholder);
    }

    // The list's command code is enabled only while the list has entries; for drives both codes 22
    // and 23 follow.
    const bool empty = count == 0;
    if (list == MenuList::Drives) {
        m_commands.enable(22, !empty);
        m_commands.enable(23, !empty);
    } else {
        m_commands.enable(info.placeholderCode, !empty);
    }
}

// A theme icon, with the style's standard drive icon when the theme has none.
QIcon MenuSet::driveIcon(int driveType) {
    QStyle* style = QApplication::style();
    switch (driveType) {
    case 1:
        return QIcon::fromTheme(QStringLiteral("media-optical"), style->standardIcon(QStyle::SP_DriveCDIcon));
    case 2:
        return QIcon::fromTheme(QStringLiteral("drive-removable-media"),
                                style->standardIcon(QStyle::SP_DriveFDIcon));
    default:
        return QIcon::fromTheme(QStringLiteral("drive-harddisk"),
                                style->standardIcon(QStyle::SP_DriveHDIcon));
    }
}

// Every item of the code in every menu is reapplied before the handler hears of the change.
void MenuSet::onCommandChanged(int code) {
    const auto range = m_byCode.equal_range(code);
    for (auto it = range.first; it != range.second; ++it)
        apply(it.value());
    if (m_handlers.commandChanged)
        m_handlers.commandChanged(code);
}

// Only the bar's top-level menus are greyed while busy; the popup slots are not touched.
void MenuSet::onBusyChanged(bool busy) {
    for (QMenu* menu : m_barMenus)
        menu->menuAction()->setEnabled(!busy);
}

} // namespace tarnel
