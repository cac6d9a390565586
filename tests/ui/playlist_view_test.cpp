#include "actions/execute_action.h"
#include "actions/local_key_input.h"
#include "app/application.h"
#include "app/dropped_files.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "config/action_table.h"
#include "config/key_bindings.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "ui/lists/history_view.h"
#include "ui/lists/playlist_view.h"
#include "ui/main_window/main_window.h"
#include "ui/ui_shell.h"
#include "ui/views/search_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Message boxes, the file and folder requesters and the drop menu, answered from a script.
class ScriptedAddDialogs final : public DialogPort {
public:
    int messageBox(const QString& caption, const QString& text, MessageIcon,
                   MessageButtons buttons) override {
        messages.append(caption + ": " + text);
        return buttons == MessageButtons::YesNo ? kAnswerYes : kAnswerOk;
    }
    QStringList openFiles(const QString& title, const QString& startFolder,
                          const std::vector<FileFilter>& offered) override {
        titles.append(title);
        startFolders.append(startFolder);
        filters = offered;
        return files;
    }
    QString chooseFolder(const QString& title, const QString& startFolder) override {
        titles.append(title);
        startFolders.append(startFolder);
        return folder;
    }
    int askDropCommand() override {
        ++dropQuestions;
        return dropCommand;
    }

    QStringList messages;
    QStringList titles;
    QStringList startFolders;
    std::vector<FileFilter> filters;
    QStringList files;
    QString folder;
    int dropCommand = 0;
    int dropQuestions = 0;
};

// The real window after a start-up on the scripted engine, with the real action dispatcher.
class PlaylistRun {
public:
    PlaylistRun() {
        hooks.executeAction = [this](int slot, bool user) {
            ExecuteAction(*app, slot, user);
            return true;
        };
        hooks.setVolume = [this](int v) { app->settings.Volume = v; };
        hooks.createView = [this](int view, QWidget* parent) -> QWidget* {
            return view == 1 && search ? search->createPanel(parent) : nullptr;
        };
        ui = std::make_unique<UiShell>(hooks);
        app =
            std::make_unique<Application>(fake.clock, fake.pump, Ports{*ui, *ui, dialogs, *ui}, fake.sink());
        ui->attach(*app);
        search = std::make_unique<SearchScreen>(*app, [this] { return ui->mainWindow(); });
        StartupEnvironment env;
        env.locations.programPath = tmp.path() + "/tarnel";
        env.locations.configHome = tmp.path() + "/config";
        env.physicalMemory = 1ull << 30;
        env.uiLanguages = {"en-US"};
        app->sound.loader = layer.loader();
        app->sound.dialogs = &soundDialogs;
        started = RunStartup(*app, env) == StartupResult::RunMessageLoop;
        if (started) {
            window().resize(700, 600);
            window().show();
            app->settings.Sorting = true;
            app->settings.IgnoreUnderscored = true;
            app->settings.AutoPlay = false;
            app->settings.UsedFileTypes = "|mp3|ogg|flac|wav|";
        }
    }
    ~PlaylistRun() {
        // The panels of other views hold on to the application: back to the playlist first.
        if (started)
            window().SetView(0);
        if (app)
            ShutDown(*app);
    }
    MainWindow& window() { return *ui->mainWindow(); }
    PlaylistView& view() { return window().playlistView(); }
    Playlist& pl() { return app->playlist; }
    void run(int slot) { ExecuteAction(*app, slot, true); }

    // An empty file (the scripted engine plays any path), with its folders.
    QString touch(const QString& relative) {
        const QString path = tmp.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
    QString folder(const QString& relative) {
        const QString path = tmp.path() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }

    // Each row as "depth:title", folder rows marked with a slash.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int r = 0; r < pl().count(); ++r)
            out.push_back((QString::number(pl().rows.depth(r)) + ":" + (pl().rows.isNode(r) ? "/" : "") +
                           pl().rows.title(r))
                              .toStdString());
        return out;
    }

    QTemporaryDir tmp;
    test::FakeShell fake;
    test::FakeLayer layer;
    test::ScriptedSoundDialogs soundDialogs;
    ScriptedAddDialogs dialogs;
    MainWindowHooks hooks;
    std::unique_ptr<UiShell> ui;
    std::unique_ptr<SearchScreen> search; // goes after the application
    std::unique_ptr<Application> app;
    bool started = false;
};

std::vector<std::string> Rows(const QStringList& rows) {
    std::vector<std::string> out;
    for (const QString& r : rows)
        out.push_back(r.toStdString());
    return out;
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
}

void DoubleClick(PlaylistView& view, int row) {
    const QPoint pos = view.rowRect(row).topLeft() + QPoint(view.textX(row) + 2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, pos, view.viewport()->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, view.viewport()->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, view.viewport()->mapToGlobal(pos), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &dbl);
}

// A small music folder: two songs, two sorted subfolders (one given out of order), a hidden and an
// underscored folder, an empty folder and a text file.
QString MusicTree(PlaylistRun& run) {
    run.touch("Music/b.mp3");
    run.touch("Music/A.ogg");
    run.touch("Music/notes.txt");
    run.touch("Music/Zed/z1.flac");
    run.touch("Music/Beta/deep/d.mp3");
    run.touch("Music/Beta/b1.mp3");
    run.touch("Music/_old/o.mp3");
    run.touch("Music/.hidden/h.mp3");
    run.folder("Music/Empty/Inner");
    return run.tmp.path() + "/Music";
}

TEST(PlaylistView, AddDirectoryShowsTheSortedTreeAtItsDepths) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    run.dialogs.folder = music + "/";
    run.run(2);

    EXPECT_EQ(run.rows(), Rows({"0:/" + music, "1:A.ogg", "1:b.mp3", "1:/Beta", "2:b1.mp3", "2:/deep",
                                "3:d.mp3", "1:/Zed", "2:z1.flac"}));
    EXPECT_EQ(run.dialogs.titles, QStringList{"Add directory"});
    PlaylistView& view = run.view();
    ASSERT_EQ(view.rowCount(), run.pl().count());
    EXPECT_EQ(view.itemData(6), 6);
    // The folder row "deep" (depth 2) has its icon two indents in and its title one further.
    EXPECT_EQ(view.iconX(5), view.margin() + 2 * view.indent());
    EXPECT_EQ(view.textX(5), view.margin() + 3 * view.indent());
    view.grab(); // rows are measured as they are painted
    QCoreApplication::processEvents();
    EXPECT_GT(view.horizontalExtent(), view.textX(6));
    EXPECT_FALSE(run.app->shell.busy);
    EXPECT_FALSE(run.app->autoRefresh.reading);

    // The next request starts in that folder; a cancelled one adds nothing.
    run.dialogs.folder.clear();
    run.run(2);
    EXPECT_EQ(run.dialogs.startFolders.back(), music);
    EXPECT_EQ(run.pl().count(), 9);
}

// Titles are measured when they are painted: the horizontal extent grows as wider titles come into sight,
// and the widest one can be scrolled to its end.
TEST(PlaylistView, TheHorizontalExtentFollowsTheWidestTitleInSight) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    for (int i = 0; i < 80; ++i)
        run.touch(QStringLiteral("Long/a%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
    const QString longName = "z" + QString(240, u'W') + ".mp3";
    run.touch("Long/" + longName);
    run.dialogs.folder = run.tmp.path() + "/Long";
    run.run(2);
    PlaylistView& view = run.view();
    ASSERT_EQ(view.rowCount(), 82);
    const int longRow = 81;
    ASSERT_EQ(run.pl().rows.title(longRow), longName);
    const int needed = view.textX(longRow) + view.titleWidth(longRow);

    view.setTopIndex(0);
    view.grab();
    QCoreApplication::processEvents();
    ASSERT_LT(view.topIndex() + view.visibleRows(), longRow) << "the window shows every row";
    const int before = view.horizontalExtent();
    EXPECT_LT(before, needed);
    EXPECT_GE(before, view.textX(1) + view.titleWidth(1));

    view.scrollToRow(longRow);
    view.grab();
    QCoreApplication::processEvents();
    EXPECT_GE(view.horizontalExtent(), needed);
    QScrollBar* bar = view.horizontalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_GE(bar->value() + view.viewport()->width(), needed);
    // Scrolling back keeps the extent: the title is still there further down.
    view.setTopIndex(0);
    view.grab();
    QCoreApplication::processEvents();
    EXPECT_GE(view.horizontalExtent(), needed);
}

TEST(PlaylistView, AddCommandsAreRefusedWhileBusyReadingOrNearlyFull) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    run.dialogs.folder = music;
    run.dialogs.files = {run.tmp.path() + "/Music/b.mp3"};

    run.app->shell.busy = true;
    run.run(1);
    run.run(2);
    run.app->shell.busy = false;
    run.app->autoRefresh.reading = true;
    run.run(1);
    run.run(2);
    run.app->autoRefresh.reading = false;
    EXPECT_TRUE(run.dialogs.titles.isEmpty());

    // Capacity 10: the first folder fills nine rows, and at C - 1 the commands stay quiet.
    run.pl().setCapacity(10, 1);
    run.run(2);
    ASSERT_EQ(run.pl().count(), 9);
    run.dialogs.titles.clear();
    run.run(1);
    run.run(2);
    EXPECT_TRUE(run.dialogs.titles.isEmpty());
    EXPECT_EQ(run.pl().count(), 9);
}

TEST(PlaylistView, AddFilesPutsTheChosenSongsUnderTheirFolderAndSelectsIt) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    run.touch("Other/x.mp3");
    run.run(2); // nothing chosen: nothing added
    const QString folder = run.tmp.path() + "/Picked";
    run.dialogs.files = {run.touch("Picked/zz.mp3"), run.touch("Picked/readme.txt"),
                         run.touch("Picked/Aa.wav")};
    run.run(1);

    EXPECT_EQ(run.rows(), Rows({"0:/" + folder, "1:Aa.wav", "1:zz.mp3"}));
    EXPECT_EQ(run.dialogs.titles.back(), "Add file(s)");
    ASSERT_EQ(run.dialogs.filters.size(), 2u);
    EXPECT_TRUE(run.dialogs.filters[0].text.startsWith("All enabled files (mp3/"))
        << run.dialogs.filters[0].text.toStdString();
    EXPECT_TRUE(run.dialogs.filters[1].text.startsWith("All supported files (mp3/"));
    EXPECT_TRUE(run.dialogs.filters[1].patterns.contains("*.flac"));
    EXPECT_EQ(run.view().caretIndex(), 0);
    EXPECT_EQ(run.view().selectedRows(), std::vector<int>{0});
    EXPECT_EQ(run.pl().lastAddFilesFolder, folder);

    // Only unsupported files: the folder row goes again.
    run.dialogs.files = {run.touch("Picked/readme.txt")};
    run.run(1);
    EXPECT_EQ(run.pl().count(), 3);
    EXPECT_EQ(run.view().rowCount(), 3);
}

TEST(PlaylistView, DroppingOnePlaylistReplacesThePlaylistAndWithASongAddsOnlyTheSong) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    const QString listed = run.touch("Listed/one.mp3");
    const QString m3u = run.tmp.path() + "/list.m3u";
    {
        QFile f(m3u);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("#EXTM3U\n" + listed + "\n").toUtf8());
    }
    run.dialogs.folder = music;
    run.run(2);
    ASSERT_EQ(run.pl().count(), 9);

    // Through the window: the drop waits for the main loop.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(m3u)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&run.window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&run.window(), &drop);
    EXPECT_EQ(run.pl().count(), 9);
    run.fake.pump.runAll();
    delete data;
    EXPECT_EQ(run.rows(), Rows({"0:/" + run.tmp.path() + "/Listed", "1:one.mp3"}));
    EXPECT_EQ(run.view().rowCount(), 2);
    // The playlist it replaced was kept as the default playlist.
    EXPECT_TRUE(QFileInfo::exists(run.app->locations.defaultPlaylist()));

    const QString song = run.touch("Loose/new.mp3");
    ProcessDroppedFiles(*run.app, {{m3u, song}, false});
    EXPECT_EQ(run.rows(), Rows({"0:/" + run.tmp.path() + "/Listed", "1:one.mp3",
                                "0:/" + run.tmp.path() + "/Loose", "1:new.mp3"}));
    // Without Shift the new song is marked.
    EXPECT_EQ(run.view().selectedRows(), std::vector<int>{3});
}

TEST(PlaylistView, TheShiftDropMenuDecidesWhatHappensToTheFirstNewSong) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString first = run.touch("Start/first.mp3");
    run.dialogs.files = {first};
    run.run(1);
    run.view().SelectRow(1, false, false);
    run.run(17); // play
    ASSERT_EQ(run.app->playlist.currentSongPath, first);

    struct Case {
        int command;
        bool added;
        bool marked;
        bool queued;
        bool playsNew;
    };
    int n = 0;
    for (const Case& c : {Case{0, false, false, false, false}, Case{1900, true, false, false, false},
                          Case{1901, true, true, false, false}, Case{1904, true, true, true, false},
                          Case{1902, true, true, false, true}, Case{1903, true, true, false, true}}) {
        SCOPED_TRACE(c.command);
        // Back to the first song playing (which drops a queued song), nothing selected.
        run.view().SelectRow(1, false, false);
        run.run(35);
        run.view().clearSelection();
        ASSERT_EQ(run.pl().currentSongPath, first);
        ASSERT_FALSE(run.pl().next.queued());
        run.fake.clock.advance(1000);

        const QString song = run.touch(QString("Drop%1/song.mp3").arg(n++));
        const int before = run.pl().count();
        run.dialogs.dropCommand = c.command;
        const int questions = run.dialogs.dropQuestions;
        ProcessDroppedFiles(*run.app, {{song}, true});
        EXPECT_EQ(run.dialogs.dropQuestions, questions + 1);
        EXPECT_EQ(run.pl().count(), c.added ? before + 2 : before);
        if (!c.added)
            continue;
        const int row = before + 1;
        EXPECT_EQ(run.view().selectedRows() == std::vector<int>{row}, c.marked);
        EXPECT_EQ(run.pl().next.queued() && run.pl().next.path == song, c.queued);
        EXPECT_EQ(run.pl().currentSongPath == song, c.playsNew);
        EXPECT_EQ(run.pl().curItem == row, c.playsNew);
    }
}

TEST(PlaylistView, CropKeepsOnlyTheSelectedSongsGroupedAnewAndCopyAddsThemAtTheEnd) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    run.dialogs.folder = music;
    run.run(2);
    // Rows: 0 Music, 1 A.ogg, 2 b.mp3, 3 Beta, 4 b1.mp3, 5 deep, 6 d.mp3, 7 Zed, 8 z1.flac
    PlaylistView& view = run.view();
    view.setSel(3, true); // a folder row: not copied
    view.setSel(6, true);
    view.setSel(8, true);
    run.run(46);
    const std::vector<std::string> copied = run.rows();
    EXPECT_EQ(std::vector<std::string>(copied.begin() + 9, copied.end()),
              Rows({"0:/" + music, "1:/Beta", "2:/deep", "3:d.mp3", "1:/Zed", "2:z1.flac"}));
    EXPECT_EQ(view.rowCount(), 15);

    view.clearSelection();
    view.setSel(2, true);
    view.setSel(8, true);
    run.run(47);
    EXPECT_EQ(run.rows(), Rows({"0:/" + music, "1:b.mp3", "1:/Zed", "2:z1.flac"}));
    EXPECT_EQ(view.rowCount(), 4);

    // Invert flips every row.
    view.clearSelection();
    view.setSel(1, true);
    run.run(43);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{0, 2, 3}));
}

TEST(PlaylistView, KeysSelectWithShiftAndCtrlAndMoveBetweenFolders) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    run.dialogs.folder = music;
    run.run(2);
    PlaylistView& view = run.view();
    view.setFocus();
    view.SelectRow(1, false, false);

    Key(&view, Qt::Key_Down, Qt::ShiftModifier);
    Key(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view.anchor(), 1);
    // Ctrl moves only the caret; Ctrl+Space adds its row; Shift then spans from the anchor again.
    Key(&view, Qt::Key_Down, Qt::ControlModifier);
    Key(&view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view.caretIndex(), 5);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{1, 2, 3}));
    Key(&view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{1, 2, 3, 5}));
    Key(&view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{5, 6, 7, 8}));
    Key(&view, Qt::Key_Home);
    EXPECT_EQ(view.selectedRows(), std::vector<int>{0});

    // A movement key ends the delete key's wait.
    run.pl().deleteLock.request(run.fake.clock.steadyMs(), 1725);
    Key(&view, Qt::Key_Down);
    EXPECT_FALSE(run.pl().deleteLock.locked(run.fake.clock.steadyMs()));

    // Backspace: one folder up; Tab: the next folder with songs; Ctrl+Tab stays on the level.
    view.SelectRow(6, false, false); // d.mp3 in deep (depth 2)
    Key(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.caretIndex(), 3); // Beta
    Key(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.caretIndex(), 0);
    Key(&view, Qt::Key_Tab);
    EXPECT_EQ(view.caretIndex(), 3);
    Key(&view, Qt::Key_Tab);
    EXPECT_EQ(view.caretIndex(), 5);
    Key(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.caretIndex(), 3);
    Key(&view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.caretIndex(), 7); // Zed, past deep one level down
    Key(&view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view.caretIndex(), 7); // nothing further on that level
    EXPECT_EQ(view.selectedRows(), std::vector<int>{7});
}

TEST(PlaylistView, DoubleClickPlaysTheRowAsPlaylistDoubleClickSays) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString a = run.touch("Songs/a.mp3");
    const QString b = run.touch("Songs/b.mp3");
    run.touch("Songs/c.mp3");
    run.dialogs.folder = run.tmp.path() + "/Songs";
    run.run(2);
    PlaylistView& view = run.view();

    struct Case {
        int setting;
        bool playsB;
        bool queuesB;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(c.setting);
        run.app->settings.PlaylistDoubleClick = c.setting;
        run.view().SelectRow(1, false, false);
        run.run(35); // plays a, and drops a queued song
        ASSERT_EQ(run.pl().currentSongPath, a);
        run.fake.clock.advance(1000);
        DoubleClick(view, 2);
        EXPECT_EQ(run.pl().currentSongPath == b, c.playsB);
        EXPECT_EQ(run.pl().next.queued() && run.pl().next.path == b, c.queuesB);
        run.fake.clock.advance(1000);
    }
    // Within 200 ms a second double click is not taken.
    run.app->settings.PlaylistDoubleClick = 0;
    DoubleClick(view, 3);
    ASSERT_TRUE(run.pl().currentSongPath.endsWith("c.mp3"));
    run.fake.clock.advance(100);
    DoubleClick(view, 1);
    EXPECT_TRUE(run.pl().currentSongPath.endsWith("c.mp3"));
}

TEST(PlaylistView, SelectingARowScrollsOnlyWhenItIsOutOfSightOrNearAnEdge) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    for (int i = 0; i < 300; ++i)
        run.touch(QString("Many/%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
    run.dialogs.folder = run.tmp.path() + "/Many";
    run.run(2);
    PlaylistView& view = run.view();
    const int v = view.visibleRows();
    ASSERT_GE(v, 16);
    view.setTopIndex(100);
    view.SelectRow(100 + v / 2, false, false); // well inside: stays
    EXPECT_EQ(view.topIndex(), 100);
    view.SelectRow(100 + v / 8 - 1, true, false); // close to the top: an eighth from it
    EXPECT_EQ(view.topIndex(), 100 - 1);
    EXPECT_EQ(view.selCount(), 2);
    view.SelectRow(250, false, false); // out of sight: in the middle
    EXPECT_EQ(view.topIndex(), 250 - v / 2);
    EXPECT_EQ(view.selectedRows(), std::vector<int>{250});
    EXPECT_EQ(view.caretIndex(), 250);
    view.SelectRow(2, false, false); // never above the first row
    EXPECT_EQ(view.topIndex(), 0);
}

TEST(PlaylistView, PageKeysFromAnywhereMoveTheCaretByAPage) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    for (int i = 0; i < 200; ++i)
        run.touch(QString("Many/%1.mp3").arg(i, 3, 10, QChar('0')));
    run.dialogs.folder = run.tmp.path() + "/Many";
    run.run(2);
    PlaylistView& view = run.view();
    ASSERT_EQ(view.rowCount(), 201);
    const int page = view.visibleRows();
    ASSERT_GT(page, 2);
    view.SelectRow(0, false, false);
    run.run(150); // page down
    const int down = view.caretIndex();
    EXPECT_GE(down, page - 1);
    EXPECT_LE(down, page);
    EXPECT_EQ(view.selectedRows(), std::vector<int>{down});
    run.run(150);
    EXPECT_GT(view.caretIndex(), down);
    run.run(149); // page up
    run.run(149);
    EXPECT_EQ(view.caretIndex(), 0);
}

TEST(PlaylistView, QuickFindPanelFindsSelectsAndPlaysTheResults) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    run.dialogs.folder = music;
    run.run(2);
    // Rows: 0 Music, 1 A.ogg, 2 b.mp3, 3 Beta, 4 b1.mp3, 5 deep, 6 d.mp3, 7 Zed, 8 z1.flac
    run.run(ActionSlotByName(u"PLSTFINDQUICK"));
    EXPECT_EQ(run.window().view(), 1);
    auto* panel = run.window().findChild<QWidget*>("view1");
    ASSERT_NE(panel, nullptr);
    auto* edit = panel->findChild<QLineEdit*>("c2303");
    auto* list = panel->findChild<OwnerListBox*>("c2306");
    auto* select = panel->findChild<QPushButton*>("c2304");
    auto* autoPlay = panel->findChild<QCheckBox*>("c2301");
    auto* autoClose = panel->findChild<QCheckBox*>("c2302");
    ASSERT_TRUE(edit && list && select && autoPlay && autoClose);
    autoClose->setChecked(false); // the panel stays while the test looks at it

    // Typed terms wait for the pause; Return searches at once. One song has "b1".
    edit->setText("b1");
    EXPECT_TRUE(run.pl().searchResults.stale);
    EXPECT_FALSE(select->isEnabled());
    Key(edit, Qt::Key_Return);
    ASSERT_EQ(run.pl().searchResults.rows, std::vector<int>{4});
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(select->isEnabled());
    run.view().clearSelection();
    select->click();
    EXPECT_EQ(run.view().selectedRows(), std::vector<int>{4});

    // Alternatives with an excluded term: the mp3 songs without a "b".
    edit->setText("mp3; -b");
    Key(edit, Qt::Key_Return);
    ASSERT_EQ(run.pl().searchResults.rows, std::vector<int>{6});

    // A right click on a result selects it in the playlist and opens the results' menu there.
    run.view().clearSelection();
    QString popped;
    QTimer::singleShot(0, [&popped] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            popped = menu->objectName();
            menu->close();
        }
    });
    const QPoint at = list->rowRect(0).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(popped, "menu1065");
    EXPECT_EQ(run.view().selectedRows(), std::vector<int>{6});

    // With automatic play, Return in the list plays the chosen song; Escape goes back to the playlist.
    autoPlay->setChecked(true);
    EXPECT_TRUE(run.app->settings.SearchAutoPlay);
    Key(list, Qt::Key_Return);
    EXPECT_EQ(run.pl().currentSongPath, music + "/Beta/deep/d.mp3");
    Key(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(run.window().view(), 0);
    // The text is kept for the next opening.
    EXPECT_EQ(run.pl().searchResults.text, "mp3; -b");
}

TEST(PlaylistView, DeletingWaitsForTheDeleteLockAndTrashesEvenThePlayingSong) {
    // GIO reads the data folder once per process: this test's own trash.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString a = run.touch("Del/a.mp3");
    const QString b = run.touch("Del/b.mp3");
    run.dialogs.folder = run.tmp.path() + "/Del";
    run.run(2);
    run.app->settings.AllowFileDeleting = true; // as the options dialog stores it: the commands come alive
    run.app->commands.enable(133, true);
    run.app->commands.enable(230, true);
    PlaylistView& view = run.view();
    view.setFocus();
    const int deleteSelected = ActionSlotByName(u"PLSTDELETE");
    const int deleteCurrent = ActionSlotByName(u"PLAYCURDELETE");

    // Select next song moved the selection by itself: the delete key waits.
    view.SelectRow(1, false, false);
    run.run(148);
    ASSERT_EQ(view.selectedRows(), std::vector<int>{2});
    run.run(deleteSelected);
    EXPECT_TRUE(QFile::exists(b));
    // A movement key of the user's ends the wait: Up selects a.mp3, which goes to the trash.
    Key(&view, Qt::Key_Up);
    ASSERT_EQ(view.selectedRows(), std::vector<int>{1});
    run.run(deleteSelected);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(data.path() + "/Trash/files/a.mp3"));
    EXPECT_TRUE(QFile::exists(data.path() + "/Trash/info/a.mp3.trashinfo"));
    ASSERT_EQ(run.rows(), Rows({"0:/" + run.tmp.path() + "/Del", "1:b.mp3"}));

    // The only song, playing: it stops, goes to the trash, and nothing is left to play.
    view.SelectRow(1, false, false);
    run.run(35);
    ASSERT_EQ(run.pl().currentSongPath, b);
    ASSERT_EQ(run.app->shell.playerState, PlayerState::Playing);
    run.fake.clock.advance(5000); // past the lock of following the song
    run.run(deleteCurrent);
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(data.path() + "/Trash/files/b.mp3"));
    EXPECT_EQ(run.pl().count(), 0);
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_NE(run.app->shell.playerState, PlayerState::Playing);
    EXPECT_FALSE(run.app->shell.busy);
}

TEST(PlaylistView, RemovingSkippedSongsTakesOneSongPerQuickNext) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    run.touch("Skip/1.mp3");
    run.touch("Skip/2.mp3");
    const QString third = run.touch("Skip/3.mp3");
    run.dialogs.folder = run.tmp.path() + "/Skip";
    run.run(2);
    run.app->settings.RemoveSkippedSongs = true;
    run.app->settings.RepeatMode = 1; // repeat all: next is the row below
    run.view().SelectRow(1, false, false);
    run.run(35);
    ASSERT_EQ(run.app->shell.playerState, PlayerState::Playing);
    const int next = ActionSlotByName(u"PLAYNEXT");
    run.run(next);
    run.run(next); // at once, while the song it started is still new
    EXPECT_EQ(run.rows(), Rows({"0:/" + run.tmp.path() + "/Skip", "1:3.mp3"}));
    EXPECT_EQ(run.pl().currentSongPath, third);
    EXPECT_EQ(run.view().rowCount(), 2);
}

TEST(PlaylistView, HistoryListShowsPlayedSongsAndActivatesThem) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    run.touch("Songs/a.mp3");
    const QString b = run.touch("Songs/b.mp3");
    run.dialogs.folder = run.tmp.path() + "/Songs";
    run.run(2);
    run.view().SelectRow(1, false, false);
    run.run(35);
    run.view().SelectRow(2, false, false);
    run.run(35);
    HistoryView& history = run.window().historyView();
    ASSERT_EQ(history.count(), 2);
    EXPECT_GT(history.horizontalExtent(), history.timeColumnWidth());

    run.window().setPreviousSongsVisible(true);
    EXPECT_FALSE(history.isHidden());
    EXPECT_EQ(history.caretIndex(), 1);
    run.view().SelectRow(1, false, false);
    Key(&history, Qt::Key_Enter);
    EXPECT_TRUE(history.isHidden());
    EXPECT_EQ(run.view().selectedRows(), std::vector<int>{2});
    EXPECT_EQ(run.pl().rows.path(2), b);
}

TEST(PlaylistView, CopyPasteAndSelectAllKeepTheirDesktopMeaning) {
    PlaylistRun run;
    ASSERT_TRUE(run.started);
    const QString music = MusicTree(run);
    run.dialogs.folder = music;
    run.run(2);
    ASSERT_EQ(run.pl().count(), 9);
    PlaylistView& view = run.view();
    view.setFocus();

    // Ctrl+A selects every row of the list.
    Key(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedRows().size(), 9u);
    EXPECT_EQ(run.pl().count(), 9);

    // Ctrl+C: the folder row covers its songs; a song of another folder stands beside it. URLs and paths.
    view.clearSelection();
    view.setSel(3, true); // Beta
    view.setSel(4, true); // Beta/b1.mp3, inside Beta
    view.setSel(8, true); // Zed/z1.flac
    Key(&view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->urls(), (QList<QUrl>{QUrl::fromLocalFile(music + "/Beta"),
                                           QUrl::fromLocalFile(music + "/Zed/z1.flac")}));
    EXPECT_EQ(copied->text(), music + "/Beta\n" + music + "/Zed/z1.flac");
    EXPECT_EQ(run.pl().count(), 9) << "copying must not change the playlist";

    // Ctrl+V adds the clipboard's files like a drop, at the end, once the main loop runs; text paths too.
    const QString loose = run.touch("Loose/new.mp3");
    auto urls = std::make_unique<QMimeData>();
    urls->setUrls({QUrl::fromLocalFile(loose)});
    QGuiApplication::clipboard()->setMimeData(urls.release());
    Key(&view, Qt::Key_V, Qt::ControlModifier);
    run.fake.pump.runAll();
    ASSERT_EQ(run.pl().count(), 11);
    EXPECT_EQ(run.pl().rows.path(10), loose);
    const QString other = run.touch("Other/x.ogg");
    QGuiApplication::clipboard()->setText("relative/ignored.mp3\n" + other + "\n");
    Key(&view, Qt::Key_V, Qt::ControlModifier);
    run.fake.pump.runAll();
    ASSERT_EQ(run.pl().count(), 13);
    EXPECT_EQ(run.pl().rows.path(12), other);

    // In kiosk mode nothing is pasted.
    run.app->shell.kiosk = true;
    Key(&view, Qt::Key_V, Qt::ControlModifier);
    run.fake.pump.runAll();
    EXPECT_EQ(run.pl().count(), 13);
    run.app->shell.kiosk = false;

    // Ctrl+C is no action's key by default, so it reaches the list; a settings file that binds it keeps
    // its action (here: clear the playlist).
    EXPECT_EQ(HandleLocalKey(*run.app, 'C', false, true, false), LocalKeyResult::Unbound);
    SetBinding(run.app->settings.Keys, ActionSlotByName(u"FILECLEARPL"), kCtrlBit | 'C');
    EXPECT_EQ(HandleLocalKey(*run.app, 'C', false, true, false), LocalKeyResult::Action);
    EXPECT_EQ(run.pl().count(), 0);
}

} // namespace
} // namespace tarnel
