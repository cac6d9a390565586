/*
 * Builds MenuSet objects for both languages, with and without kiosk mode, and checks them. Each
 * one gets handlers from a Recorder, which logs every request a menu item makes. Items are found
 * by the object name "m<id>", or through actionsWithId when every copy of an id across the bar,
 * the slots and the context menus is wanted. The tests check that no menu repeats a mnemonic and
 * that item ids and texts agree with the language tables and a reference list. They also check
 * that CommandState codes grey, check and label items, that chosen items reach the right handler,
 * that run-time lists replace their placeholders, and that the open flag follows shown menus.
 */
#include "support/test_environment.h"
#include "ui/menus/menu_definitions.h"
#include "ui/menus/menu_set.h"
#include "ui/ui_text_table.h"
#include "ui_model/command_state.h"
#include "ui_model/menu_codes.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace tarnel {
namespace {

// A doubled ampersand is first parked as the control character \x01 so that removing the single
// ampersands leaves it alone, and is then restored as one literal ampersand. For example, "Save &&
// &Quit" becomes "Save \x01 &Quit", then "Save \x01 Quit", then "Save & Quit".
QString StripMnemonic(QString text) {
    text.replace("&&", "\x01");
    text.remove('&');
    return text.replace("\x01", "&");
}

// An action's text may carry a shortcut after a tab, as in "&Play\tSpace". Taking section 0 keeps
// only the part before the first tab, or the whole text when there is no tab.
QString BaseText(const QAction* a) {
    return a->text().section('\t', 0, 0);
}

// Reads the language's ui.tsv from the Qt resource tree and parses it into a key-to-text map; the
// tests look keys up in the form "M<resource>/<id>".
QHash<QString, QString> Table(const char* lang) {
    QFile f(QString(":/lang/%1/ui.tsv").arg(lang));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return UiTextTable::parse(f.readAll());
}

// Records what the menus asked for.
struct Recorder {
    // One (slot, user) pair per call of the first handler, which always reports success by
    // returning true.
    std::vector<std::pair<int, bool>> actions;
    std::vector<int> commands;
    // One (list, position) pair for each chosen run-time list entry.
    std::vector<std::pair<MenuList, int>> entries;
    // The lambdas capture this, so the Recorder must outlive every MenuSet it hands these handlers
    // to; the last two handlers are left default-constructed.
    MenuSet::Handlers handlers() {
        return {[this](int slot, bool user) {
                    actions.emplace_back(slot, user);
                    return true;
                },
                [this](int code) { commands.push_back(code); },
                [this](MenuList l, int p) { entries.emplace_back(l, p); },
                {},
                {}};
    }
};

// Every action of one loaded resource, searched through its submenus.
QList<QAction*> ActionsOf(const MenuSet& set, int resource) {
    // Only slots whose resourceOfSlot equals the wanted resource are searched.
    QList<QAction*> all;
    for (int n = 0; n < MenuSet::kSlots; ++n) {
        if (set.resourceOfSlot(n) != resource)
            continue;
        // Slot 0 is the menu bar, and slot(0) yields no QMenu, so the bar's top-level menus are
        // taken one by one: each contributes its own menuAction plus every action below it,
        // because findChildren searches recursively.
        if (n == 0) {
            for (QMenu* m : set.barMenus()) {
                all.append(m->menuAction());
                all += m->findChildren<QAction*>();
            }
        } else {
            all += set.slot(n)->findChildren<QAction*>();
        }
    }
    return all;
}

// Returns the first action whose object name is "m<id>", or nullptr when the resource is not
// loaded or has no such item.
QAction* Find(const MenuSet& set, int resource, int id) {
    for (QAction* a : ActionsOf(set, resource))
        if (a->objectName() == QString("m%1").arg(id))
            return a;
    return nullptr;
}

// The titles of the submenus an action sits in, outermost first ("File > Refresh drive content").
QString MenuPath(const QAction* a) {
    // Climbs parent after parent while the parent is a QMenu, prepending each title without its
    // mnemonic; the climb stops at the first parent that is not a QMenu, such as a menu bar, so an
    // item sitting directly in a bar menu gets just that menu's title.
    QStringList path;
    for (auto* m = qobject_cast<QMenu*>(a->parent()); m != nullptr; m = qobject_cast<QMenu*>(m->parent()))
        path.prepend(StripMnemonic(m->title()));
    return path.join(" > ");
}

// The letter after the single ampersand, lower-cased; 0 for none.
QChar Mnemonic(const QString& text) {
    // The loop stops one short of the end, so a trailing lone ampersand yields no letter. A
    // doubled ampersand is jumped over whole: in "A && &B", i = 2 sees "&&" and moves on to 4,
    // then i = 5 finds "&B" and returns 'b'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

// Every menu's items, the bar's menus among themselves, as "menu: item, item" for each clash.
void CollectClashes(const QString& where, const QList<QAction*>& actions, QStringList& clashes) {
    // Items are grouped by their lower-cased mnemonic letter, and items without one are ignored.
    // Each submenu is checked by a recursive call with its own path, so its letters are compared
    // only among its siblings and never against the parent menu.
    std::map<QChar, QStringList> byLetter;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const QChar m = Mnemonic(BaseText(a));
        if (!m.isNull())
            byLetter[m].append(BaseText(a) + " (" + a->objectName() + ")");
        if (QMenu* sub = a->menu())
            CollectClashes(where + " > " + StripMnemonic(sub->title()), sub->actions(), clashes);
    }
    // The letters already taken in this menu, in the map's sorted order, are appended to every
    // clash to show which letters are still free.
    QString used;
    for (const auto& [letter, texts] : byLetter)
        used += letter;
    for (const auto& [letter, texts] : byLetter)
        if (texts.size() > 1)
            clashes.append(where + ": " + texts.join(", ") + " [taken: " + used + "]");
}

// All four combinations of language and kiosk mode are checked, each with a fresh CommandState and
// MenuSet.
TEST(Menus, NoMenuOffersTheSameMnemonicTwice) {
    for (const Language lang : {Language::English, Language::German}) {
        for (const bool kiosk : {false, true}) {
            CommandState commands;
            Recorder rec;
            MenuSet set(commands, lang, kiosk, rec.handlers());
            QStringList clashes;
            // The bar's menus are compared through their menuActions, so clashes between top-level
            // titles are caught; the recursion then checks each bar menu's contents.
            QList<QAction*> bar;
            for (QMenu* m : set.barMenus())
                bar.append(m->menuAction());
            CollectClashes("bar", bar, clashes);
            // The scan starts at 1 because slot 0 has no QMenu; empty slots return null and are
            // skipped.
            for (int n = 1; n < MenuSet::kSlots; ++n)
                if (QMenu* m = set.slot(n))
                    CollectClashes(QString("slot %1").arg(n), m->actions(), clashes);
            EXPECT_TRUE(clashes.isEmpty())
                << (lang == Language::German ? "de" : "en") << (kiosk ? " kiosk" : "") << ":\n"
                << clashes.join('\n').toStdString();
        }
    }
}

TEST(Menus, EveryItemOfEveryResourceHasItsIdAndItsTextInBothLanguages) {
    // Both text tables are read once, then each language's MenuSet is compared against its own
    // table.
    const auto english = Table("en"), german = Table("de");
    for (const Language lang : {Language::English, Language::German}) {
        const auto& texts = lang == Language::English ? english : german;
        CommandState commands;
        Recorder rec;
        MenuSet normal(commands, lang, false, rec.handlers());
        MenuSet kiosk(commands, lang, true, rec.handlers());
        for (const MenuResourceDef& def : MenuResources()) {
            // These four resources are looked up in the kiosk set; every other resource is looked
            // up in the normal set.
            const MenuSet& set =
                def.resource == 1010 || def.resource == 1070 || def.resource == 1075 || def.resource == 1130
                    ? kiosk
                    : normal;
            for (const MenuItemDef& item : def.items) {
                // Items with id 0 have no key in the tables and are not checked.
                if (item.id == 0)
                    continue;
                const QString key = QString("M%1/%2").arg(def.resource).arg(item.id);
                SCOPED_TRACE(key.toStdString());
                QAction* a = Find(set, def.resource, item.id);
                ASSERT_NE(a, nullptr);
                // The id must be carried in the action's data as well as in its object name.
                EXPECT_EQ(a->data().toInt(), item.id);
                ASSERT_TRUE(texts.contains(key));
                // Compared without any shortcut suffix, but with the mnemonic ampersands.
                EXPECT_EQ(BaseText(a), texts.value(key));
            }
        }
    }
}

TEST(Menus, EnglishTextsAndPlacesMatchTheReferenceList) {
    TARNEL_REQUIRE_FIXTURES();
    // The reference list sits in a sibling directory of the fixtures; when it cannot be opened,
    // the test is skipped rather than failed.
    QFile ref(test::FixturesDir() + "/../reference/menu-codes.tsv");
    if (!ref.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "reference menu list not found beside the fixtures";
    CommandState commands;
    Recorder rec;
    MenuSet normal(commands, Language::English, false, rec.handlers());
    int checked = 0;
    for (const QByteArray& raw : ref.readAll().split('\n')) {
        const QStringList cols = QString::fromUtf8(raw).split('\t');
        bool numeric = false;
        const int id = cols.value(0).toInt(&numeric);
        // For example, id 2801 passes this filter and 2802 does not; a row that is too short or
        // has a non-numeric id is skipped before any column is read.
        if (!numeric || cols.size() < 4 || id < 1000 || id >= 3000 || cols[3].startsWith("2") ||
            (id >= 2600 && id < 2800) || (id >= 2802 && id < 2900))
            continue; // other views' menus and run-time ranges
        // The reference speaks of the Windows file manager; here it is the desktop's.
        const QString text = cols[1].compare("Open in explorer", Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("Show in file manager")
                                 : cols[1];
        // A few ids are listed explicitly with the resources they appear in. A row matching no
        // branch leaves resources empty, and it is then neither checked nor counted.
        const QString menu = cols[3];
        std::vector<int> resources;
        if (menu.startsWith("1000 "))
            resources = {1000};
        else if (menu.startsWith("1050"))
            resources = {1050};
        else if (id == 2800)
            resources = {1100, 1110, 1140, 1141};
        else if (id == 2419)
            resources = {1141};
        else if (id == 2105 || id == 2106)
            resources = {1110};
        else if (id == 2060 || id == 2102)
            resources = {1100, 1110};
        for (int resource : resources) {
            SCOPED_TRACE(QString("%1 in %2").arg(id).arg(resource).toStdString());
            QAction* a = Find(normal, resource, id);
            ASSERT_NE(a, nullptr);
            // A text with a single ampersand must match exactly, mnemonic position included. Any
            // other text, with no ampersand or with a doubled one, is compared with mnemonics
            // stripped on both sides.
            if (text.contains('&') && !text.contains("&&"))
                EXPECT_EQ(BaseText(a), text);
            else
                EXPECT_EQ(StripMnemonic(BaseText(a)), StripMnemonic(text));
            if (resource == 1000) {
                // "1000 File > Refresh drive content (placeholder)" names the submenus the item sits in.
                const QString where = menu.section('|', 0, 0).mid(5).section(" (", 0, 0).trimmed();
                EXPECT_EQ(MenuPath(a), where);
            }
            ++checked;
        }
    }
    // Requires at least 101 checked rows, so a reference file whose rows all fall through the
    // filters fails instead of passing with nothing checked.
    EXPECT_GT(checked, 100);
}

TEST(Menus, KioskModeLoadsTheKioskSet) {
    CommandState commands;
    Recorder rec;
    MenuSet kiosk(commands, Language::English, true, rec.handlers());
    // A 0 means the slot loads no resource; a QMenu is expected only for slots 1 to 9 that have a
    // resource.
    const std::map<int, int> expected = {{0, 1010}, {1, 1050}, {2, 1130}, {3, 0},    {4, 1120},
                                         {5, 1070}, {6, 0},    {7, 0},    {8, 1075}, {9, 0}};
    for (const auto& [slot, resource] : expected) {
        EXPECT_EQ(kiosk.resourceOfSlot(slot), resource) << slot;
        EXPECT_EQ(kiosk.slot(slot) != nullptr, slot != 0 && resource != 0) << slot;
    }
    // Nothing the kiosk may not do is offered at all.
    for (int id : {1010, 1012, 1031, 1041, 1133, 1230, 1250, 1360, 1406, 1450})
        EXPECT_EQ(Find(kiosk, 1010, id), nullptr) << id;
    QMenuBar bar;
    kiosk.attachBar(&bar);
    // Attaching names the bar after the bar resource and fills it with that resource's six
    // top-level menus.
    EXPECT_EQ(bar.objectName(), "menu1010");
    EXPECT_EQ(bar.actions().size(), 6);
}

TEST(Menus, ACodeGreysChecksAndLabelsItsItemsInEveryMenu) {
    CommandState commands;
    Recorder rec;
    MenuSet menus(commands, Language::English, false, rec.handlers());
    // code -> every item that must follow it: menu bar and the tray, advanced and volume menus.
    const std::map<int, std::vector<int>> places = {
        {102, {1102, 2102}}, {302, {1302, 2302}}, {60, {1060, 2060}},
        {201, {1201}},       {350, {1350, 2350}}, {452, {1452, 2452}},
    };
    // In these cases an item id is the code plus 1000 (bar) or plus 2000 (other menus). Disabling
    // a code must grey every copy of each listed id, and re-enabling it must restore them all.
    for (const auto& [code, ids] : places) {
        commands.enable(code, false);
        for (int id : ids) {
            const QList<QAction*> found = menus.actionsWithId(id);
            ASSERT_FALSE(found.isEmpty()) << id;
            for (QAction* a : found)
                EXPECT_FALSE(a->isEnabled()) << id;
        }
        commands.enable(code, true);
        for (int id : ids)
            for (QAction* a : menus.actionsWithId(id))
                EXPECT_TRUE(a->isEnabled()) << id;
    }
    // 1201 sits in the bar and in both context menus.
    EXPECT_EQ(menus.actionsWithId(1201).size(), 3);
    EXPECT_EQ(menus.actionsWithId(2102).size(), 2);

    // After radioCheck(110, 112, 111), the items for 111 are checked and grouped, while the items
    // for 110 and 112 stay unchecked and not checkable at all.
    commands.radioCheck(110, 112, 111);
    for (int id : {1111, 2111})
        for (QAction* a : menus.actionsWithId(id)) {
            EXPECT_TRUE(a->isChecked());
            ASSERT_NE(a->actionGroup(), nullptr); // drawn with a bullet
        }
    for (int id : {1110, 1112, 2110})
        for (QAction* a : menus.actionsWithId(id)) {
            EXPECT_FALSE(a->isChecked());
            EXPECT_FALSE(a->isCheckable()); // no empty box beside an unchecked item
        }
    // A plain check of code 301 shows on its bar item 1301.
    commands.check(301, true);
    EXPECT_TRUE(menus.actionsWithId(1301).front()->isChecked());

    // The bar copy 1102 shows the first shortcut text and every 2102 copy the second, each after a
    // tab. Empty texts drop the tab as well, leaving the bare label.
    commands.setShortcutText(102, "Space", "Ctrl+Alt+P");
    EXPECT_EQ(menus.actionsWithId(1102).front()->text(), "&Play\tSpace");
    for (QAction* a : menus.actionsWithId(2102))
        EXPECT_EQ(a->text(), "&Play\tCtrl+Alt+P");
    commands.setShortcutText(102, "", "");
    EXPECT_EQ(menus.actionsWithId(1102).front()->text(), "&Play");

    // Busy greys the bar's menus as a whole, and only those.
    QMenuBar bar;
    menus.attachBar(&bar);
    // Only the bar's top-level actions are greyed; the 2102 copy outside the bar stays enabled.
    commands.setBusy(true);
    for (QAction* top : bar.actions())
        EXPECT_FALSE(top->isEnabled());
    EXPECT_TRUE(menus.actionsWithId(2102).front()->isEnabled());
    commands.setBusy(false);
    for (QAction* top : bar.actions())
        EXPECT_TRUE(top->isEnabled());
}

TEST(Menus, ChosenItemsRunTheirActionOrTheirOwnHandler) {
    CommandState commands;
    Recorder rec;
    MenuSet menus(commands, Language::English, false, rec.handlers());
    // A tray item runs the same action as its menu-bar twin; checked items stay as the state says.
    struct Case {
        int id;
        int slot;
    };
    // Each case triggers the first copy of an id and expects exactly one call of the action
    // handler, with that slot and the user flag set; 1102 and 2102 both lead to slot 17.
    for (const Case c : {Case{1102, 17}, Case{2102, 17}, Case{1103, 18}, Case{1022, 4}, Case{2800, 158},
                         Case{1060, 14}, Case{1441, 104}, Case{1301, 51}, Case{1502, 113}, Case{1421, 102}}) {
        rec.actions.clear();
        QList<QAction*> found = menus.actionsWithId(c.id);
        ASSERT_FALSE(found.isEmpty()) << c.id;
        found.front()->trigger();
        ASSERT_EQ(rec.actions.size(), 1u) << c.id;
        EXPECT_EQ(rec.actions[0], std::make_pair(c.slot, true)) << c.id;
    }
    EXPECT_FALSE(menus.actionsWithId(1301).front()->isChecked());

    // Each of these ids has no action slot and reaches the command handler with the code, its id
    // minus 1000 or 2000.
    for (int id : {1341, 2350, 1420, 2419})
        menus.actionsWithId(id).front()->trigger();
    EXPECT_EQ(rec.commands, (std::vector<int>{341, 350, 420, 419}));
    commands.setBusy(true);
    // The volume item 1350 is triggered while busy, so the command count must stay at 4
    // afterwards.
    menus.actionsWithId(1350).front()->trigger(); // volume is left alone while busy
    commands.setBusy(false);
    EXPECT_EQ(rec.commands.size(), 4u);
    // Neither 1343, whose code 343 has no action slot (checked below), nor 1999 adds a command.
    menus.dispatch(1343); // a code without a command
    menus.dispatch(1999);
    EXPECT_EQ(rec.commands.size(), 4u);
    EXPECT_EQ(ActionSlotForMenuCode(343), -1);
}

TEST(Menus, RunTimeListsReplaceTheirPlaceholderInEveryMenu) {
    CommandState commands;
    Recorder rec;
    MenuSet menus(commands, Language::English, false, rec.handlers());
    // The placeholder's parent menu is the menu that run-time quick playlists are put into.
    QAction* placeholder = menus.actionsWithId(1033).front();
    auto* loadMenu = qobject_cast<QMenu*>(placeholder->parent());
    ASSERT_NE(loadMenu, nullptr);

    std::vector<MenuListEntry> files;
    // Seventy zero-padded names, list00 to list69, are offered.
    for (int i = 0; i < 70; ++i)
        files.push_back({QString("list%1.m3u").arg(i, 2, 10, QChar('0')), {}, false});
    menus.refreshList(MenuList::QuickPlaylists, files);
    EXPECT_FALSE(loadMenu->actions().contains(placeholder));
    // Entry ids start at 3000 and end at 3063, so only 64 of the 70 names get an item.
    EXPECT_EQ(menus.actionsWithId(3063).size(), 1);
    EXPECT_TRUE(menus.actionsWithId(3064).isEmpty());
    EXPECT_EQ(BaseText(menus.actionsWithId(3000).front()), "list00.m3u");
    // Code 33 is enabled while the list has entries.
    EXPECT_TRUE(commands.isEnabled(33));
    menus.actionsWithId(3005).front()->trigger();
    ASSERT_EQ(rec.entries.size(), 1u);
    // The handler receives the entry's position, 5 for id 3005.
    EXPECT_EQ(rec.entries[0], std::make_pair(MenuList::QuickPlaylists, 5));

    // Emptied: the placeholder is back in the entries' place, greyed.
    menus.refreshList(MenuList::QuickPlaylists, {});
    EXPECT_TRUE(menus.actionsWithId(3000).isEmpty());
    const QList<QAction*> items = loadMenu->actions();
    // Once emptied, the load menu holds three actions again, with the placeholder third.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2], placeholder);
    EXPECT_FALSE(commands.isEnabled(33));
    EXPECT_FALSE(placeholder->isEnabled());

    // 30 instruments: the last 24 are shown, in the bar, the instrument menu and the advanced menu.
    std::vector<MenuListEntry> fonts;
    // Only the last entry (i = 29) is flagged, and it should show as checked.
    for (int i = 0; i < 30; ++i)
        fonts.push_back({QString("font %1").arg(i), {}, i == 29});
    menus.refreshList(MenuList::MidiInstruments, fonts);
    EXPECT_EQ(menus.actionsWithId(6000).size(), 2); // menu bar and slot 9
    EXPECT_EQ(menus.actionsWithId(6500).size(), 1); // advanced menu
    // The last 24 of the 30 are shown, starting at index 30 - 24 = 6, so 6000 is "font 6" and the
    // flagged "font 29" is 6023, seen checked as 6523 in the advanced copy.
    EXPECT_EQ(BaseText(menus.actionsWithId(6000).front()), "font 6");
    EXPECT_TRUE(menus.actionsWithId(6523).front()->isChecked());
    EXPECT_TRUE(menus.actionsWithId(6024).isEmpty());
    rec.entries.clear();
    menus.actionsWithId(6500).front()->trigger();
    ASSERT_EQ(rec.entries.size(), 1u);
    // The reported position is the index in the full list, 6, not the entry's place among the
    // items shown.
    EXPECT_EQ(rec.entries[0], std::make_pair(MenuList::MidiInstruments, 6));

    // Drives carry command codes 970.. and grey "All drives" while there are none.
    menus.refreshList(MenuList::Drives, {});
    EXPECT_FALSE(commands.isEnabled(22));
    menus.refreshList(MenuList::Drives, {{"Optical drive (E:)", MenuSet::driveIcon(1), false}});
    EXPECT_TRUE(commands.isEnabled(22));
    // The first drive gets code 970, and its items 1970 and 2970 follow that code's enabled state
    // and send 970 to the command handler.
    ASSERT_EQ(menus.actionsWithId(1970).size(), 1);
    EXPECT_EQ(menus.actionsWithId(2970).size(), 1);
    commands.enable(970, false);
    EXPECT_FALSE(menus.actionsWithId(2970).front()->isEnabled());
    commands.enable(970, true);
    menus.actionsWithId(2970).front()->trigger();
    EXPECT_EQ(rec.commands.back(), 970);
}

TEST(Menus, TheOpenFlagFollowsEveryMenuShownAndHidden) {
    CommandState commands;
    Recorder rec;
    MenuSet menus(commands, Language::English, false, rec.handlers());
    EXPECT_FALSE(menus.menuOpen());
    // Slot 3 is used as the menu to show.
    QMenu* tray = menus.slot(3);
    bool openWhileShown = false;
    // exec runs its own event loop, so this timer fires while the menu is open; it reads the flag,
    // then closes the menu so exec returns.
    QTimer::singleShot(50, [&] {
        openWhileShown = menus.menuOpen();
        tray->close();
    });
    tray->exec(QPoint(10, 10));
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(menus.menuOpen());
}

} // namespace
} // namespace tarnel
