/*
 * Tests the main window as started by WindowRun with given command-line options: menus greyed by
 * --kiosk and --noquit, the window icon per player state, placement on the work area, volume by
 * wheel, the layout arithmetic, the welcome panel's keys, the transport buttons and close box,
 * font weights and the desktop font, and an offscreen render. Actions the window asks for are
 * collected in run.actions as pairs of number and flag, and close requests are counted in
 * run.quitRequests.
 */
#include "app/application.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "support/fake_layer.h"
#include "support/fakes.h"
#include "ui/art/artwork.h"
#include "ui/lists/playlist_view.h"
#include "ui/main_window/bottom_panel.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/picture_button.h"
#include "ui/main_window/song_display.h"
#include "ui/main_window/window_placement.h"
#include "ui/ui_fonts.h"
#include "ui/ui_shell.h"
#include "ui/views/welcome_panel.h"
#include "window_run.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Looks a command up under both its 1000- and 2000-based ids; true only when at least one action
// exists and none is enabled, so a command with no actions does not pass as greyed.
bool AllGreyed(MenuSet& menus, int code) {
    bool any = false;
    for (int id : {1000 + code, 2000 + code})
        for (QAction* a : menus.actionsWithId(id)) {
            any = true;
            if (a->isEnabled())
                return false;
        }
    return any;
}

TEST(MainWindow, KioskModeShowsTheKioskMenusWithItsCommandsGreyed) {
    WindowRun run({"--kiosk"});
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    EXPECT_EQ(run.window().objectName(), "TarnelPlayerWindow");
    // The kiosk menu bar is menu1010, where a run with --noquit below has menu1000.
    EXPECT_EQ(run.window().menuBar()->objectName(), "menu1010");
    EXPECT_EQ(run.menus().resourceOfSlot(2), 1130);
    // Stop, abort reading, the volume commands in the bar, the tray menu and the volume menu.
    for (int code : {104, 341, 342, 345, 350, 355})
        EXPECT_TRUE(AllGreyed(run.menus(), code)) << code;
    EXPECT_EQ(run.menus().actionsWithId(2350).size(), 2); // advanced (kiosk) and volume menu
    // A command left enabled, showing the check can fail in kiosk mode.
    EXPECT_FALSE(AllGreyed(run.menus(), 102));
    // No transport buttons in kiosk mode.
    EXPECT_EQ(run.child("transport0"), nullptr);
}

TEST(MainWindow, NoQuitGreysQuitEverywhere) {
    WindowRun run({"--noquit"});
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    EXPECT_EQ(run.window().menuBar()->objectName(), "menu1000");
    EXPECT_TRUE(AllGreyed(run.menus(), 60));
    EXPECT_EQ(run.menus().actionsWithId(2060).size(), 2);
    // A run without options keeps Quit enabled, so the greying comes from --noquit.
    WindowRun normal({});
    EXPECT_FALSE(AllGreyed(normal.menus(), 60));
}

TEST(MainWindow, TheWindowIconFollowsThePlayerState) {
    WindowRun run({});
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    // Both sides become 32x32 images so the icons are compared pixel by pixel, the expected one
    // drawn at the window's device pixel ratio.
    const auto shown = [&run] { return run.window().windowIcon().pixmap(32, 32).toImage(); };
    const auto picture = [&run](PlayerState s) {
        return StateIcon(static_cast<int>(s), run.window().devicePixelRatioF()).pixmap(32, 32).toImage();
    };
    // A song start's states, twice: the second time the pictures drawn the first time show.
    for (int round = 0; round < 2; ++round)
        for (PlayerState s : {PlayerState::LoadingSong, PlayerState::Fading, PlayerState::Playing}) {
            run.window().showPlayerState(s);
            EXPECT_EQ(shown(), picture(s)) << static_cast<int>(s) << " round " << round;
        }
}

TEST(MainWindow, PlacementKeepsPartOfTheWindowOnTheWorkArea) {
    const QRect work(0, 0, 1920, 1040);
    struct Case {
        QRect stored;
        QRect placed;
    };
    // Against a 1920x1040 work area at least 96 px of width and 48 px of height stay on it: x 1910
    // becomes 1920 - 96 = 1824, x -390 becomes 96 - 400 = -304, y 1030 becomes 1040 - 48 = 992; a
    // window wholly off the area comes back whole, so x 5000 becomes 1920 - 400 = 1520.
    for (const Case& c : {
             Case{{1910, 100, 400, 300}, {1824, 100, 400, 300}}, // 10 px left of the right edge
             Case{{-390, 100, 400, 300}, {-304, 100, 400, 300}}, // only 10 px left on screen
             Case{{100, 1030, 400, 300}, {100, 992, 400, 300}},  // below the bottom
             Case{{100, -50, 400, 300}, {100, 0, 400, 300}},     // above the top
             Case{{0, 0, 3000, 2000}, {0, 0, 1920, 1040}},       // larger than the work area
             Case{{200, 100, 400, 300}, {200, 100, 400, 300}},   // fits
             // Wholly off the work area: back whole, at the nearest place.
             Case{{-50000, -50000, 99999, 99999}, {0, 0, 1920, 1040}},
             Case{{5000, 300, 400, 300}, {1520, 300, 400, 300}},
             Case{{-900, 2000, 400, 300}, {0, 740, 400, 300}},
         })
        EXPECT_EQ(FitToWorkArea(c.stored, work), c.placed) << c.stored.x() << "," << c.stored.y();
    // Half the width and three quarters of the height, centred: (1920 - 960) / 2 = 480 and (1040 -
    // 780) / 2 = 130.
    EXPECT_EQ(DefaultWindowRect(work), QRect(480, 130, 960, 780));

    WindowRun run({});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Stored 10 px inside the screen's right edge, so placing it moves it left until 96 px show.
    run.app->settings.PlayerWindowPos = QRect(area.right() + 1 - 10, area.top() + 50, 300, 200);
    run.window().PlaceWindow();
    EXPECT_EQ(run.window().frameGeometry().x(), area.right() + 1 - 96);
    // Moving it is tracked into the setting.
    run.window().move(area.left() + 20, area.top() + 30);
    EXPECT_EQ(run.app->settings.PlayerWindowPos.topLeft(), run.window().frameGeometry().topLeft());
}

// Sends a vertical wheel turn of delta units at local point (5, 5) straight to the widget, with
// the given modifiers.
void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

TEST(MainWindow, CtrlOrShiftWheelSetsTheVolumeWithARemainder) {
    WindowRun run({});
    QWidget* list = run.child("playlist");
    ASSERT_NE(list, nullptr);
    run.app->settings.Volume = 100;
    Wheel(list, 120, Qt::ControlModifier);
    EXPECT_EQ(run.app->settings.Volume, 115); // one notch
    Wheel(list, 60, Qt::ShiftModifier);
    Wheel(list, 60, Qt::ShiftModifier);
    EXPECT_EQ(run.app->settings.Volume, 130); // 7, then 8 with the remainder of 4
    Wheel(list, -4, Qt::ControlModifier);     // turning back starts over: nothing yet
    EXPECT_EQ(run.app->settings.Volume, 130);
    // Without Ctrl or Shift the wheel does not touch the volume.
    Wheel(list, 120, Qt::NoModifier);
    EXPECT_EQ(run.app->settings.Volume, 130);
    // A busy shell ignores even the Ctrl wheel.
    run.app->shell.busy = true;
    Wheel(list, 120, Qt::ControlModifier);
    EXPECT_EQ(run.app->settings.Volume, 130);
    run.app->shell.busy = false;
    // 250 plus two notches (30) is held at 255.
    run.app->settings.Volume = 250;
    Wheel(list, 240, Qt::ControlModifier);
    EXPECT_EQ(run.app->settings.Volume, 255);
}

TEST(MainWindow, LayoutFollowsTheFileInfoSettingTheListsAndTheDirectoryPosition) {
    WindowRun run({});
    MainWindow& w = run.window();
    w.resize(600, 500);
    QWidget* client = run.child("clientArea");
    QWidget* bottom = run.child("bottomPanel");
    QWidget* playlist = run.child("playlist");
    QWidget* dirList = run.child("directoryList");
    const int h = client->height();

    run.app->settings.GetFileInfos = true;
    w.Relayout();
    const int withInfo = bottom->height();
    EXPECT_EQ(bottom->geometry().bottom(), h - 1);
    EXPECT_TRUE(run.child("fileInfo")->isVisibleTo(&w));
    run.app->settings.GetFileInfos = false;
    w.Relayout();
    EXPECT_LT(bottom->height(), withInfo);
    EXPECT_FALSE(run.child("fileInfo")->isVisibleTo(&w));
    // avail is the height left above the bottom panel for the lists.
    const int avail = h - bottom->height();

    // Drop-down: the header on top, its splitter and the playlist under it, the list hidden until opened.
    w.setDirectoryListPosition(0);
    QWidget* header = run.child("directoryHeader");
    EXPECT_EQ(run.child("splitterVrt")->geometry().top(), header->geometry().bottom() + 1);
    EXPECT_EQ(playlist->geometry().top(), header->geometry().bottom() + 1 + MainWindow::kSplitterSize);
    EXPECT_FALSE(dirList->isVisibleTo(&w));
    // Command 1420 opens the drop-down list.
    run.menus().dispatch(1420);
    EXPECT_TRUE(dirList->isVisibleTo(&w));

    // On top: 4 tenths of the height without two splitters, then the splitter, then the playlist.
    run.app->settings.DirectoryListTopHeight = 4;
    w.setDirectoryListPosition(1);
    EXPECT_EQ(dirList->height(), (avail - 2 * MainWindow::kSplitterSize) * 4 / 10);
    EXPECT_EQ(run.child("splitterVrt")->geometry().top(), dirList->height());
    EXPECT_EQ(playlist->geometry().bottom(), avail - 1);

    // On the left: percent of the width without the splitter.
    run.app->settings.DirectoryListLeftWidth = 33;
    w.setDirectoryListPosition(2);
    EXPECT_EQ(dirList->width(), (client->width() - MainWindow::kSplitterSize) * 33 / 100);
    EXPECT_EQ(playlist->geometry().left(), dirList->width() + MainWindow::kSplitterSize);
    EXPECT_EQ(playlist->geometry().right(), client->width() - 1);

    // The previously played songs cover the lower two thirds above the bottom panel.
    w.setPreviousSongsVisible(true);
    QWidget* previous = run.child("previousSongs");
    EXPECT_TRUE(previous->isVisibleTo(&w));
    // The top is avail / 3 and the height avail - avail / 3, so the lower edge meets the bottom
    // panel whatever the rounding; if avail were 400, top 133 and height 267.
    EXPECT_EQ(previous->geometry(), QRect(0, avail / 3, client->width(), avail - avail / 3));
}

TEST(MainWindow, WelcomePanelRunsItsRowsFromTheKeys) {
    WindowRun run({});
    // View 4 is built when chosen; switching to view 0 below destroys it.
    run.window().SetView(4);
    auto* welcome = run.child<WelcomePanel>("view4");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->rowText(0), "Get started (Open help)");
    EXPECT_EQ(welcome->rowText(4), "Switch to internet radio");
    EXPECT_GE(welcome->rowHeight(), 40);
    run.actions.clear();
    auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(welcome, &e);
    };
    // Down then Return runs row 1 (action 2), End then Enter the last row (84), and Home then Up
    // row 0 (112), so Up on the first row stays there instead of wrapping.
    key(Qt::Key_Down);
    key(Qt::Key_Return); // add a folder
    key(Qt::Key_End);
    key(Qt::Key_Enter); // internet radio
    key(Qt::Key_Home);
    key(Qt::Key_Up);
    key(Qt::Key_Return); // help
    EXPECT_EQ(run.actions, (std::vector<std::pair<int, bool>>{{2, true}, {84, true}, {112, true}}));
    run.window().SetView(0);
    EXPECT_EQ(run.child("view4"), nullptr);
    EXPECT_TRUE(run.child("view0")->isVisibleTo(&run.window()));
}

TEST(MainWindow, ButtonsAndCloseBoxAskForTheirActions) {
    WindowRun run({});
    run.actions.clear();
    // Transport buttons 0 to 5 ask for actions 16 to 21 in order, each with the flag set.
    for (int i = 0; i < 6; ++i) {
        PictureButton* b = run.window().bottomPanel().transportButton(i);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->onClick);
        b->onClick();
    }
    EXPECT_EQ(run.actions, (std::vector<std::pair<int, bool>>{
                               {16, true}, {17, true}, {18, true}, {19, true}, {20, true}, {21, true}}));
    run.window().close();
    EXPECT_EQ(run.quitRequests, 1);
    EXPECT_TRUE(run.window().isVisible()); // the shut-down decides when it goes
}

TEST(MainWindow, BoldFontWeights) {
    EXPECT_EQ(BoldWeight(400), 700);
    EXPECT_EQ(BoldWeight(300), 600);
    EXPECT_EQ(BoldWeight(500), 900);
    EXPECT_EQ(BoldWeight(200), 600);
    // With the test application's font the base font comes out at 11 pixels, and item and row
    // heights have lower bounds.
    const UiFonts f = ComputeFonts(QApplication::font());
    EXPECT_EQ(f.base.pixelSize(), 11);
    EXPECT_GE(f.itemHeight, 17);
    EXPECT_GE(f.rowHeight, 16);
}

TEST(MainWindow, FontsFollowTheDesktopFont) {
    WindowRun run({});
    const QFont before = QApplication::font();
    QFont serif(QStringLiteral("DejaVu Serif"));
    // A font set in pixels reports point size -1, hence the fallback to 10.
    serif.setPointSize(before.pointSize() > 0 ? before.pointSize() : 10);
    QApplication::setFont(serif);
    QCoreApplication::processEvents();
    // Both families are read before the font is restored, so a failing expectation cannot leave
    // the serif font set for later tests.
    const QString family = run.window().fonts().base.family();
    const QString listFamily = run.window().playlistView().font().family();
    QApplication::setFont(before);
    QCoreApplication::processEvents();
    EXPECT_EQ(family, serif.family());
    EXPECT_EQ(listFamily, serif.family());
    EXPECT_EQ(run.window().fonts().base.family(), before.family()) << "and back";
}

TEST(MainWindow, RendersSomethingOffscreen) {
    WindowRun run({});
    MainWindow& w = run.window();
    w.resize(500, 360);
    w.bottomPanel().songDisplay().setSong(" 1:23", {" 8:88 "}, "Artist - Title");
    w.setStatusText("Stopped");
    w.Relayout();
    // grab renders the window offscreen; saving and reloading the PNG checks the picture survives
    // a file round trip.
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString path = run.tmp.path() + "/window.png";
    ASSERT_TRUE(image.save(path));
    QImage loaded(path);
    QSet<QRgb> colours;
    // Every second pixel in both directions is sampled to collect the distinct colours.
    for (int y = 0; y < loaded.height(); y += 2)
        for (int x = 0; x < loaded.width(); x += 2)
            colours.insert(loaded.pixel(x, y));
    EXPECT_GT(colours.size(), 3); // menu bar, panels and text, not one flat colour
}

} // namespace
} // namespace tarnel
