/*
 * Tests the folder list that follows the playlist caret, and the autorefresh setup dialog. ListRun
 * shows a main window whose playlist holds four folders with two songs each, then /n, which holds
 * only the nested /n/deep with one song: rows 0 to 14 in all, six of them folders. The list is
 * driven by keys and numbered actions; the dialog by its numbered controls, a folder-choosing
 * hook, drops and its context menu.
 */
#include "actions/execute_action.h"
#include "playlist/playlist_view_sync.h"
#include "refresh/directory_list_operations.h"
#include "ui/dialogs/auto_refresh_setup_dialog.h"
#include "ui/lists/directory_list_view.h"
#include "ui/lists/playlist_view.h"
#include "ui/main_window/main_window.h"
#include "ui/ui_text_table.h"
#include "window_run.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The window with a playlist of six folders, two of them nested.
struct ListRun {
    // Built in this order: run first, then the references and children looked up by object name in
    // its window.
    WindowRun run{{}};
    MainWindow& w = run.window();
    Application& app = *run.app;
    DirectoryListView* list = run.child<DirectoryListView>("directoryList");
    DirectoryHeader* header = run.child<DirectoryHeader>("directoryHeader");

    ListRun() {
        w.resize(700, 500);
        w.show();
        PlaylistRows& rows = app.playlist.rows;
        for (const char* folder : {"/m/a", "/m/b", "/m/c", "/m/d"}) {
            rows.append(QString::fromLatin1(folder), kDirectoryNode);
            rows.append(QString::fromLatin1(folder) + "/1.mp3", 1);
            rows.append(QString::fromLatin1(folder) + "/2.mp3", 1);
        }
        rows.append(QStringLiteral("/n"), kDirectoryNode);
        rows.append(QStringLiteral("/n/deep"), kDirectoryNode | 1);
        rows.append(QStringLiteral("/n/deep/3.mp3"), 2);
        BuildRows(app, 0);
    }
};

TEST(DirectoryListView, FollowsTheCaretAndJumpsToTheChosenFolder) {
    ListRun r;
    ASSERT_NE(r.list, nullptr);
    // One entry per folder row: the four /m folders, /n and /n/deep.
    EXPECT_EQ(r.list->count(), 6);
    EXPECT_TRUE(r.list->isEnabled());
    EXPECT_EQ(r.header->caption(), "/m/a");

    // Row 14 is /n/deep/3.mp3, so the header shows its folder and the list selects the sixth
    // entry.
    r.w.playlistView().SelectRow(14, false, false);
    EXPECT_EQ(r.header->caption(), "/n/deep");
    EXPECT_EQ(r.list->selectedEntry(), 5);

    // The selection moves in the list; Enter takes the playlist there.
    r.list->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(r.list, &up);
    QApplication::sendEvent(r.list, &up);
    // Two steps up from /n/deep (entry 5) reach /m/d (entry 3).
    EXPECT_EQ(r.list->selectedEntry(), 3);
    EXPECT_EQ(r.header->caption(), "/n/deep") << "the playlist waits for Enter";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(r.list, &enter);
    // Enter moves the caret to the /m/d folder row; the /m folders start at rows 0, 3, 6 and 9.
    EXPECT_EQ(r.w.playlistView().caretIndex(), 9);
    EXPECT_EQ(r.header->caption(), "/m/d");
}

TEST(DirectoryListView, ThreePositionsAndWhenFullPathsAreShown) {
    ListRun r;
    r.app.settings.ShowFullPath = true;
    QWidget* playlist = r.run.child("playlist");
    struct Case {
        int slot;
        int position;
        bool headerShown;
        bool fullPaths;
    };
    // Drop-down, on top, on the left (the left list always shows the tree), then the toggle from the left.
    const Case cases[] = {
        {95, 0, true, true}, {96, 1, false, true}, {97, 2, false, false}, {99, 1, false, true}};
    for (const Case& c : cases) {
        // Each slot is run and then checked both in the application state and in the window,
        // header and list.
        ExecuteAction(r.app, c.slot, true);
        EXPECT_EQ(r.app.directoryList.position, c.position) << c.slot;
        EXPECT_EQ(r.w.directoryListPosition(), c.position) << c.slot;
        EXPECT_EQ(r.header->isVisibleTo(&r.w), c.headerShown) << c.slot;
        EXPECT_EQ(r.list->fullPathsShown(), c.fullPaths) << c.slot;
    }
    ExecuteAction(r.app, 97, true);
    EXPECT_EQ(r.list->geometry().left(), 0);
    // On the left, the list starts at x 0 and the playlist begins one splitter past the list's
    // right edge.
    EXPECT_EQ(playlist->geometry().left(), r.list->geometry().right() + 1 + MainWindow::kSplitterSize);
    EXPECT_TRUE(r.list->isVisibleTo(&r.w));

    // Automatic: five folders hold songs, so the list docks on the left.
    ExecuteAction(r.app, 95, true);
    ExecuteAction(r.app, 98, true);
    EXPECT_EQ(r.app.directoryList.position, 2);
    EXPECT_TRUE(r.app.commands.isChecked(427));

    // The drop-down opens from the header and closes on Escape, back on the caret's folder.
    ExecuteAction(r.app, 95, true);
    ExecuteAction(r.app, 94, true);
    EXPECT_TRUE(r.list->isVisibleTo(&r.w));
    r.list->selectEntry(2);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(r.list, &escape);
    EXPECT_FALSE(r.list->isVisibleTo(&r.w));
    // Entry 0 because the caret has stayed on row 0 throughout this test.
    EXPECT_EQ(r.list->selectedEntry(), 0);
}

TEST(AutoRefreshSetupDialog, FoldersFollowTheListRulesAndTheIntervalsTheirBoxes) {
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/music/rock");
    UiTextTable texts;
    texts.load(Language::English);
    QString answer;
    AutoRefreshSetupDialog::Hooks hooks;
    hooks.chooseFolder = [&answer](const QString&) { return answer; };
    bool reading = false;
    hooks.mayAccept = [&reading] { return !reading; };
    // A negative refresh interval means refresh off with 45 minutes kept; the check interval
    // starts at 12.
    AutoRefreshSetupDialog dialog(texts, {{tmp.path() + "/music/rock"}, -45, 12}, hooks, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Autorefresh setup");

    auto* refreshOn = dialog.findChild<QCheckBox*>("c2450");
    auto* refresh = dialog.findChild<QSpinBox*>("c2451");
    auto* check = dialog.findChild<QSpinBox*>("c2461");
    EXPECT_FALSE(refreshOn->isChecked());
    EXPECT_EQ(refresh->value(), 45) << "the kept interval shows while refresh is off";
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(check->maximum(), 30);
    refreshOn->setChecked(true);
    refresh->setValue(10);
    // Once refresh is on at 10, the check interval may not exceed it: its maximum becomes 10 and
    // 12 is cut to 10.
    EXPECT_EQ(check->maximum(), 10);
    EXPECT_EQ(check->value(), 10);

    // Adding the folder around a listed one replaces it; a folder inside adds nothing.
    answer = tmp.path() + "/music/";
    // The hook returns a path with a trailing slash; it is stored as .../music and replaces
    // .../music/rock.
    dialog.findChild<QPushButton*>("c2420")->click();
    answer = tmp.path() + "/music/rock";
    dialog.findChild<QPushButton*>("c2420")->click();
    answer = tmp.path() + "/not-there";
    // A folder that does not exist is not added either.
    dialog.findChild<QPushButton*>("c2420")->click();
    const AutoRefreshSetup v = dialog.values();
    EXPECT_EQ(v.directories, std::vector<QString>{tmp.path() + "/music"});
    EXPECT_EQ(v.timerMinutes, 10);
    EXPECT_EQ(v.monitorMinutes, 10);
    EXPECT_EQ(dialog.findChild<QListWidget*>("c2400")->count(), 1);

    // c2422 removes every folder, after which c2421 has nothing to act on and is disabled.
    dialog.findChild<QPushButton*>("c2422")->click();
    EXPECT_TRUE(dialog.values().directories.empty());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("c2421")->isEnabled());

    reading = true;
    dialog.findChild<QPushButton*>("c2490")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "OK is refused while a reading runs";
}

TEST(AutoRefreshSetupDialog, DroppedFoldersAreAddedAndTheContextMenuActsLikeTheButtons) {
    QTemporaryDir tmp;
    for (const char* dir : {"/jazz", "/rock/live", "/rock/studio"})
        QDir().mkpath(tmp.path() + dir);
    QFile file(tmp.path() + "/song.mp3");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    UiTextTable texts;
    texts.load(Language::German);
    // German texts, so the menu labels below are checked in that language; no hooks are set.
    AutoRefreshSetupDialog dialog(texts, {{tmp.path() + "/rock/live"}, 30, 5}, {}, nullptr);

    // Folders are taken by the list's rules; a file and a missing path are not.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tmp.path() + "/jazz"), QUrl::fromLocalFile(tmp.path() + "/song.mp3"),
                  QUrl::fromLocalFile(tmp.path() + "/rock"), QUrl::fromLocalFile(tmp.path() + "/gone")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    // rock replaces the listed rock/live by the same rule as the add button.
    EXPECT_EQ(dialog.values().directories,
              (std::vector<QString>{tmp.path() + "/jazz", tmp.path() + "/rock"}));

    // The menu is built anew on each call, so its enabled states reflect the list at that moment;
    // the loop marks disabled items with " (off)", and none is marked while two folders are
    // listed.
    std::unique_ptr<QMenu> menu = dialog.contextMenu();
    QStringList items;
    for (const QAction* a : menu->actions())
        items << a->text() + (a->isEnabled() ? "" : " (off)");
    EXPECT_EQ(items, (QStringList{"&Hinzuf\u00fcgen..", "&Entfernen", "&Alle entfernen"}));
    menu->findChild<QAction*>("m2422")->trigger();
    EXPECT_TRUE(dialog.values().directories.empty());
    // Rebuilt after removing all, so the states reflect the empty list.
    menu = dialog.contextMenu();
    EXPECT_TRUE(menu->findChild<QAction*>("m2420")->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>("m2421")->isEnabled()) << "nothing left to remove";
    EXPECT_FALSE(menu->findChild<QAction*>("m2422")->isEnabled());
}

} // namespace
} // namespace tarnel
