/*
 * Tests the tooltip code: LayOutTooltip's cell geometry, the painted TooltipPopup, PlaceTooltip's
 * screen clamping, TooltipHover's show and hide timing on a two-element window, and the main
 * window's entries as volume, key bindings, play mode, next song and the playing song change. An
 * entry has a description and a keys string, both split into lines on CR, each key line written as
 * key, tab, meaning. Hover tests run in real time with the double-click interval set to 400 ms and
 * poll with WaitUntil, moving the real cursor with every event they send. The player tests start
 * the full application with WindowRun and read entries back from the bottom panel's TooltipHover.
 */
#include "actions/key_binding_editing.h"
#include "config/action_table.h"
#include "player/transport.h"
#include "playlist/next_song.h"
#include "ui/art/artwork.h"
#include "ui/lists/directory_list_view.h"
#include "ui/main_window/bottom_panel.h"
#include "ui/main_window/picture_button.h"
#include "ui/main_window/player_tooltips.h"
#include "ui/main_window/tooltip_popup.h"
#include "ui/ui_text_table.h"
#include "window_run.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QStyleHints>
#include <QThread>
#include <QToolTip>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Processes events in 20 ms slices with a 5 ms sleep until ok() holds; returns false after ms, 10
// s by default, so a condition that never comes fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& ok, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!ok()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The pointer is put where the events say it is: Qt itself sends enter events for the widget under it.
void Enter(QWidget* w, QPoint local = {4, 4}) {
    // The cursor is moved first so anything reading QCursor::pos during the event agrees with it.
    const QPointF global = w->mapToGlobal(QPointF(local));
    QCursor::setPos(global.toPoint());
    const QPointF at(local);
    QEnterEvent e(at, at, global);
    QApplication::sendEvent(w, &e);
}

// Sends a mouse move with no buttons at local, moving the real cursor there as well.
void Move(QWidget* w, QPoint local) {
    QCursor::setPos(w->mapToGlobal(local));
    QMouseEvent e(QEvent::MouseMove, QPointF(local), w->mapToGlobal(QPointF(local)), Qt::NoButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Only the event is sent; the cursor stays where it was.
void Leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// The right-most column of `image` within `rect` that holds a pixel of `ink`; -1 for none.
int RightmostInk(const QImage& image, const QRect& rect, const QColor& background) {
    // Scans columns right to left, each top to bottom, clamped to the image, and returns the first
    // column holding any pixel that is not the background.
    for (int x = std::min(rect.right(), image.width() - 1); x >= rect.left(); --x)
        for (int y = rect.top(); y <= std::min(rect.bottom(), image.height() - 1); ++y)
            if (image.pixelColor(x, y) != background)
                return x;
    return -1;
}

// Description lines come first, then, when there are keys, a heading cell and two cells per key
// line, key and meaning, so "heading and keys" has 1 + 1 + 2 × 2 = 6 cells. A separator exists
// only when the first description line is followed by something, more description or keys; "keys
// without description" has none.
TEST(TooltipLayout, DescriptionHeadingSeparatorAndTwoKeyColumns) {
    const QFontMetrics fm(QApplication::font());
    const int h = fm.height();
    const QString heading = "keyboard shortcut(s): ";
    struct Case {
        const char* name;
        TooltipEntry entry;
        int descriptionLines;
        int keyLines;
        bool separator;
    };
    const QString longMeaning = " = a meaning far wider than every line of the description above it";
    for (const Case& c : {
             Case{"heading only", {"Stop", ""}, 1, 0, false},
             Case{"two description lines", {"End song\rnext song: Some title", ""}, 2, 0, true},
             Case{"CR LF and LF split lines too", {"A\r\nB\nC", ""}, 3, 0, true},
             Case{"heading and keys",
                  {"Position", "Shift+Left\t = Seek back\rF\t = Seek forward"},
                  1,
                  2,
                  true},
             Case{"keys wider than the text",
                  {"Volume: 50%\rTurn the wheel", "M\t" + longMeaning},
                  2,
                  1,
                  true},
             Case{"keys without description", {"", "G\t = Go to directory list"}, 0, 1, false},
         }) {
        SCOPED_TRACE(c.name);
        const TooltipLayout l = LayOutTooltip(c.entry, heading, fm);
        EXPECT_EQ(l.descriptionLines, c.descriptionLines);
        EXPECT_EQ(l.keyLines, c.keyLines);
        // Cell count: description lines, plus the heading and two cells per key line when any keys
        // exist.
        ASSERT_EQ(static_cast<int>(l.cells.size()),
                  c.descriptionLines + (c.keyLines > 0 ? 1 + 2 * c.keyLines : 0));
        EXPECT_EQ(l.separatorY >= 0, c.separator);
        if (c.separator) {
            // Between the heading and the next line.
            EXPECT_GE(l.separatorY, l.cells[0].rect.bottom());
            EXPECT_LT(l.separatorY, l.cells[1].rect.top());
        }
        // Lines from the top, one line height apart, never overlapping.
        int widest = 0;
        int bottom = 0;
        for (std::size_t i = 0; i < l.cells.size(); ++i) {
            const QRect& r = l.cells[i].rect;
            EXPECT_EQ(r.height(), h);
            // A key and its meaning share a top; each new row must start below the previous cell's
            // bottom.
            if (i > 0 && r.top() != l.cells[i - 1].rect.top()) {
                EXPECT_GT(r.top(), l.cells[i - 1].rect.bottom());
            }
            widest = std::max(widest, r.right() + 1);
            bottom = std::max(bottom, r.bottom() + 1);
        }
        // The first cell's left edge is the padding, added again on the right and at the bottom,
        // so width = widest right edge + pad.
        const int pad = l.cells.front().rect.left();
        EXPECT_GT(pad, 0);
        EXPECT_EQ(l.size.width(), widest + pad) << "the widest line sets the width";
        EXPECT_EQ(l.size.height(), bottom + pad) << "the line count sets the height";
        if (c.keyLines == 0)
            continue;
        // The keys heading follows the description, at index descriptionLines.
        const TooltipLayout::Cell& keysHeading = l.cells[static_cast<std::size_t>(c.descriptionLines)];
        EXPECT_EQ(keysHeading.text, heading);
        for (int k = 0; k < c.keyLines; ++k) {
            const auto& key = l.cells[static_cast<std::size_t>(c.descriptionLines + 1 + 2 * k)];
            const auto& meaning = l.cells[static_cast<std::size_t>(c.descriptionLines + 2 + 2 * k)];
            EXPECT_TRUE(key.alignRight);
            EXPECT_FALSE(meaning.alignRight);
            // QRect::right is one less than the edge, so keys end exactly at keyColumnRight and
            // meanings start there with no gap.
            EXPECT_EQ(key.rect.right() + 1, l.keyColumnRight);
            EXPECT_EQ(meaning.rect.left(), l.keyColumnRight);
            EXPECT_EQ(key.rect.top(), meaning.rect.top());
            EXPECT_GT(key.rect.top(), keysHeading.rect.bottom());
        }
    }
    // The key column is as wide as the widest key.
    const TooltipLayout l =
        LayOutTooltip({"Play mode", "S\t = Repeat single\rCtrl+Shift+I\t = Intro mode"}, heading, fm);
    // "Ctrl+Shift+I" is wider than "S", so it sets the key column: keyColumnRight minus the
    // padding equals its advance, and "S" is right-aligned against it.
    EXPECT_EQ(l.keyColumnRight - l.cells[0].rect.left(), fm.horizontalAdvance("Ctrl+Shift+I"));
    EXPECT_EQ(l.cells[2].text, "S");
    EXPECT_EQ(l.cells[3].text, " = Repeat single");
}

// Paints a real popup and reads its pixels. The grab may be at a device pixel ratio, so layout
// rects are multiplied by scale, image width over layout width, for example 2 on a 2x screen. With
// two description lines and the heading at index 2, cells 3 and 5 are the two keys, whose
// rightmost ink must lie within two scaled pixels of each other.
TEST(TooltipLayout, DrawnKeysEndAtOneColumnUnderALineBelowTheHeading) {
    QWidget owner;
    TooltipPopup popup("keyboard shortcut(s): ", &owner);
    popup.showEntry({"Volume: 50%\rTurn the wheel", "Ctrl+Shift+Up\t = Volume up\rM\t = Mute"}, {100, 100});
    const TooltipLayout& l = popup.layout();
    EXPECT_EQ(popup.size(), l.size);
    const QImage image = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The Inactive group is read because the popup shows without taking the focus.
    const QColor base = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    const QColor ink = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipText);
    ASSERT_NE(base, ink);
    ASSERT_EQ(l.keyLines, 2);
    const int scale = image.width() / l.size.width();
    const auto scaled = [&](const QRect& r) {
        return QRect(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
    };
    const int longKey = RightmostInk(image, scaled(l.cells[3].rect), base);
    const int shortKey = RightmostInk(image, scaled(l.cells[5].rect), base);
    ASSERT_GE(longKey, 0);
    EXPECT_NEAR(longKey, shortKey, 2 * scale) << "keys right-aligned";
    // The separator: a line of text colour across the popup under the heading.
    int inked = 0;
    for (int x = 0; x < image.width(); ++x)
        inked += image.pixelColor(x, l.separatorY * scale) != base ? 1 : 0;
    // More than three quarters of the row at separatorY must differ from the background.
    EXPECT_GT(inked, image.width() * 3 / 4);
}

// Below the pointer the popup sits 20 px lower: (100,100) gives (100,120). At x 950 a 200 px popup
// would pass 1000, so x becomes 1000 − 200 = 800. At y 790 there is no room below, so it goes
// above at 790 − 60 − 4 = 726, and the corner case likewise gives 795 − 64 = 731.
TEST(TooltipLayout, PlacedNearThePointerAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 60);
    struct Case {
        QPoint mouse;
        QPoint place;
    };
    for (const Case& c : {
             Case{{100, 100}, {100, 120}}, // below the pointer
             Case{{950, 100}, {800, 120}}, // pulled in from the right edge
             Case{{100, 790}, {100, 726}}, // no room below: above the pointer
             Case{{990, 795}, {800, 731}}, // the corner
         })
        EXPECT_EQ(PlaceTooltip(c.mouse, size, screen), c.place) << c.mouse.x() << "," << c.mouse.y();
    // A popup larger than the screen keeps its top left corner on it.
    EXPECT_EQ(PlaceTooltip({500, 400}, QSize(1200, 900), screen), QPoint(0, 0));
    // Another monitor's coordinates.
    EXPECT_EQ(PlaceTooltip({1950, 100}, size, QRect(1000, 0, 1000, 800)), QPoint(1800, 120));
}

// A window with two elements; the double-click time is 400 ms for the test.
class HoverTest : public ::testing::Test {
protected:
    // The old interval is kept for TearDown, since the style hints belong to the whole
    // application. Element 0 has a two-line description and a key line, element 1 a description
    // only, and the window is made active because an inactive window shows no tooltip.
    void SetUp() override {
        m_interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        window.resize(300, 100);
        a = new QWidget(&window);
        a->setGeometry(0, 0, 100, 100);
        b = new QWidget(&window);
        b->setGeometry(150, 0, 100, 100);
        hover = new TooltipHover("keyboard shortcut(s): ", &window);
        hover->setElement(0, a);
        hover->setElement(1, b);
        hover->setEntry(0, {"Element a\rsecond line", "X\t = Something"});
        hover->setEntry(1, {"Element b", ""});
        window.show();
        activate(window);
    }
    void TearDown() override { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_interval); }
    // Waits, up to the WaitUntil limit, for the window to report itself active.
    static void activate(QWidget& w) {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(WaitUntil([&] { return w.isActiveWindow(); }));
    }
    // Enters a and waits out the real delay until element 0 is shown.
    void showA() {
        Enter(a);
        ASSERT_TRUE(WaitUntil([&] { return hover->shown() == 0; }));
    }

    QWidget window;
    QWidget* a = nullptr;
    QWidget* b = nullptr;
    TooltipHover* hover = nullptr;
    int m_interval = 0;
};

TEST_F(HoverTest, RestingShowsAfterTheDelayAndTheNextElementHidesIt) {
    Enter(a, {10, 20});
    // The delay starts on entering; nothing is shown until it passes.
    EXPECT_TRUE(hover->delayRunning());
    EXPECT_EQ(hover->shown(), -1) << "not before the delay";
    ASSERT_TRUE(WaitUntil([&] { return hover->shown() == 0; }));
    TooltipPopup& popup = hover->popup();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.objectName(), "TarnelToolTip");
    EXPECT_EQ(popup.entry().description, "Element a\rsecond line");
    EXPECT_FALSE(popup.isActiveWindow()) << "shown without taking the focus";
    const QPoint mouse = a->mapToGlobal(QPoint(10, 20));
    // Placed from the point where the pointer entered, on the popup's own screen.
    EXPECT_EQ(popup.pos(), PlaceTooltip(mouse, popup.size(), popup.screen()->availableGeometry()));
    // Moving within the element keeps it.
    Move(a, {30, 30});
    EXPECT_EQ(hover->shown(), 0);
    // The pointer goes on to the next element: hidden at once, shown again after the delay.
    Leave(a);
    // Leaving hides at once, before any new element is entered.
    EXPECT_EQ(hover->shown(), -1);
    EXPECT_FALSE(popup.isVisible());
    Enter(b);
    EXPECT_EQ(hover->shown(), -1);
    ASSERT_TRUE(WaitUntil([&] { return hover->shown() == 1; }));
    // Element 1 has no keys, so its layout has no key lines.
    EXPECT_EQ(popup.layout().keyLines, 0);
    // Entering an element straight from another (no leave in between) hides too.
    Enter(a);
    EXPECT_EQ(hover->shown(), -1);
    EXPECT_TRUE(hover->delayRunning());
}

TEST_F(HoverTest, MovingTheMouseRestartsTheDelay) {
    Enter(a);
    ASSERT_TRUE(hover->delayRunning());
    QThread::msleep(250); // no events run: the delay cannot pass meanwhile
    ASSERT_TRUE(hover->delayRunning());
    // After 250 ms asleep, less than 400 − 200 = 200 ms remain, so the delay has really been
    // counting.
    const int left = hover->delayLeft();
    EXPECT_LT(left, 400 - 200);
    Move(a, {20, 20});
    EXPECT_EQ(hover->shown(), -1);
    // The move restarts the delay, giving back more than 150 ms.
    EXPECT_GT(hover->delayLeft(), left + 150) << "restarted: about the whole delay is left again";
    ASSERT_TRUE(WaitUntil([&] { return hover->shown() == 0; }));
}

// Each of four ways to hide is tried after showing element 0 again: leaving it, a mouse press on
// it, another window taking the activation, and an open menu.
TEST_F(HoverTest, LeavingAClickTheWindowsDeactivationAndAnOpenMenuHideIt) {
    showA();
    Leave(a);
    EXPECT_EQ(hover->shown(), -1);
    // Leaving also stops any pending delay.
    EXPECT_FALSE(hover->delayRunning());

    showA();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), a->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(a, &press);
    EXPECT_EQ(hover->shown(), -1);

    showA();
    {
        // The other window exists only inside this block and is gone before the window is
        // activated again.
        QWidget other;
        other.show();
        activate(other);
        EXPECT_EQ(hover->shown(), -1) << "the window lost the focus";
        // Resting on an element of an inactive window shows nothing.
        Enter(b);
        EXPECT_FALSE(hover->delayRunning());
        // 450 ms is longer than the 400 ms the tests wait for, so a tooltip would be visible by
        // now if a delay had started.
        QThread::msleep(450);
        QCoreApplication::processEvents();
        EXPECT_EQ(hover->shown(), -1);
    }

    activate(window);
    QMenu menu;
    menu.addAction("item");
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    // The menu counts only once Qt reports it as the active popup.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
    Enter(a);
    EXPECT_FALSE(hover->delayRunning()) << "no tooltip while a menu is open";
    menu.close();
    ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    // The offscreen platform gives the closed menu's activation to no window.
    activate(window);
    // With the window active again, a move starts a delay and the tooltip shows.
    Move(a, {6, 6});
    ASSERT_TRUE(WaitUntil([&] { return hover->shown() == 0; }));
}

TEST_F(HoverTest, ChangingTheShownEntryLaysItOutAgainAtOnce) {
    showA();
    TooltipPopup& popup = hover->popup();
    const QSize before = popup.size();
    // Changing element 1's entry leaves the popup, which shows element 0, untouched.
    hover->setEntry(1, {"Element b changed", ""});
    EXPECT_EQ(popup.entry().description, "Element a\rsecond line") << "another element's entry";
    const TooltipEntry wider{"Element a\rsecond line\ra third line that is a good deal wider than the others",
                             "X\t = Something\rCtrl+Y\t = Something else"};
    // The shown element's new entry is laid out and resized at once, without leaving and entering
    // again.
    hover->setEntry(0, wider);
    EXPECT_EQ(popup.entry(), wider);
    EXPECT_EQ(popup.layout().descriptionLines, 3);
    EXPECT_EQ(popup.layout().keyLines, 2);
    EXPECT_GT(popup.size().width(), before.width());
    EXPECT_GT(popup.size().height(), before.height());
    EXPECT_EQ(popup.size(), popup.layout().size);
    // An element without text shows no tooltip.
    hover->setEntry(0, {});
    EXPECT_EQ(hover->shown(), -1);
    Move(a, {7, 7});
    QThread::msleep(450);
    QCoreApplication::processEvents();
    // Even after the full delay an empty entry shows nothing.
    EXPECT_EQ(hover->shown(), -1);
}

TEST(PlayerTooltips, TheWindowsEntriesFollowTheVolumeTheKeysAndTheHeader) {
    WindowRun run({});
    ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
    TooltipHover& tips = run.window().bottomPanel().tooltips();
    Application& app = *run.app;
    // Every element has its widget; the header above the playlist is one of them.
    for (int i = 0; i < TooltipHover::kElements; ++i)
        EXPECT_NE(tips.element(i), nullptr) << i;
    // The directory element is the DirectoryHeader widget above the playlist.
    EXPECT_NE(qobject_cast<DirectoryHeader*>(tips.element(kTipDirectory)), nullptr);
    EXPECT_EQ(tips.entry(kTipDirectory).description, "Current directory");
    EXPECT_EQ(tips.entry(kTipDirectory).keys, "G\t = Go to directory list\rF4\t = Toggle position");
    EXPECT_EQ(tips.entry(kTipPrevious).description, "Previous song");
    EXPECT_EQ(tips.entry(kTipNextSong).description, "Next song indicator\rno next song chosen");
    EXPECT_EQ(tips.entry(kTipTrack).description, "Current track\r(no media information available)");
    EXPECT_EQ(tips.entry(kTipTrack).keys, "U\t = Select current / next song");
    EXPECT_EQ(tips.entry(kTipPosition).keys, "Shift+Left\t = Seek back\rShift+Right\t = Seek forward");

    // 128 reads as 50% here and, further down, 255 as 100%.
    SetVolume(app, 128, true);
    EXPECT_EQ(tips.entry(kTipVolume).description,
              "Volume: 50%\rTurn the mouse wheel with Shift or Ctrl held to change the volume");
    // The volume key lines use whatever keys command entries 341 and 342 are bound to, so the
    // expectation reads them instead of fixing them.
    const QString up = app.commands.entry(341).localKey;
    const QString down = app.commands.entry(342).localKey;
    ASSERT_FALSE(up.isEmpty());
    EXPECT_EQ(tips.entry(kTipVolume).keys, up + "\t = Volume up\r" + down + "\t = Volume down\rM\t = Mute");

    // Another key for Mute, none for Volume up: the key lines follow.
    BindActionKey(app, ActionSlotByName(u"OPTNVOLMUTE"), 0x77, nullptr); // F8
    // Unbinding drops the Volume up line entirely; the entry follows the bindings without another
    // call.
    UnbindActionKey(app, ActionSlotByName(u"OPTNVOLUP"), nullptr);
    EXPECT_EQ(tips.entry(kTipVolume).keys, down + "\t = Volume down\rF8\t = Mute");

    // Mode 1 changes both the tooltip text and the play-mode button's picture.
    TransportSetRepeatMode(app, 1);
    EXPECT_EQ(tips.entry(kTipPlayMode).description, "Play mode\rrepeat all");
    EXPECT_EQ(run.window().bottomPanel().playModeButton()->picture(), art::kRepeatModes + 20)
        << "its picture too";
    EXPECT_TRUE(tips.entry(kTipPlayMode).keys.startsWith("S\t = Repeat single\rA\t = Repeat all"));

    // A queued next song names itself in the stop, end-song and indicator tooltips.
    ASSERT_TRUE(app.playlist.rows.append(QStringView(u"/music/next.mp3"), 0, u"Next One"));
    // Row 0's title, "Next One", becomes the name in the stop, end-song and indicator entries.
    SetNextSong(app, 0);
    EXPECT_EQ(tips.entry(kTipStop).description, "Cancel next song\rnext song: Next One");
    EXPECT_EQ(tips.entry(kTipEndSong).description, "End song\rnext song: Next One");
    EXPECT_EQ(tips.entry(kTipNextSong).description, "Next song indicator\rnext song: Next One");
    ClearNextSong(app);
    // Clearing the next song brings back the plain descriptions.
    EXPECT_EQ(tips.entry(kTipStop).description, "Stop");
    EXPECT_EQ(tips.entry(kTipEndSong).description, "End song");

    // The volume tooltip under the pointer changes while it shows.
    QWidget& window = run.window();
    // The window must be active, or resting on an element shows nothing.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }));
    Enter(tips.element(kTipVolume));
    ASSERT_TRUE(WaitUntil([&] { return tips.shown() == kTipVolume; }));
    EXPECT_TRUE(tips.popup().entry().description.startsWith("Volume: 50%"));
    SetVolume(app, 255, true);
    // Changing the volume while the tooltip shows updates the popup at once, and its size follows
    // the new layout.
    EXPECT_TRUE(tips.popup().entry().description.startsWith("Volume: 100%"));
    EXPECT_EQ(tips.popup().size(), tips.popup().layout().size);
}

// The song that starts describes itself in the current-track tooltip; the soundfont key joins its keys for an
// exclusive tracker while the engine knows more than one soundfont.
TEST(PlayerTooltips, TheCurrentTrackTooltipFollowsTheSongAndItsSoundfontKey) {
    // Layer query 26 and the soundfont list are set through WindowRun's layer callback before
    // start-up; the F11 line is expected only with two soundfonts.
    for (const int soundFonts : {1, 2}) {
        SCOPED_TRACE(soundFonts);
        WindowRun run({}, [&](test::FakeLayer& layer) {
            layer.queries[26] = soundFonts;
            for (int i = 0; i < soundFonts; ++i)
                layer.soundFonts.push_back(QString("/usr/share/sounds/sf2/font%1.sf2").arg(i));
        });
        ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
        run.app->settings.GetFileInfos = true;
        const TooltipHover& tips = run.window().bottomPanel().tooltips();
        Player& p = run.app->player;
        p.currentKind = kKindTracker;
        p.currentClass = kClassExclusiveTracker;
        p.currentSlot = 0;
        p.playbackSlots[0].handle = 7;
        p.playbackSlots[0].name = "/music/tune.mod";
        // The player fields are set by hand, so the title change is signalled by hand as well.
        run.ui->songTitleChanged();
        EXPECT_EQ(tips.entry(kTipTrack).description,
                  "Current track\rfiletype: Mod (midi)\rno information available");
        if (soundFonts > 1)
            EXPECT_EQ(tips.entry(kTipTrack).keys,
                      "U\t = Select current / next song\rF11\t = Change soundfont");
        else
            EXPECT_EQ(tips.entry(kTipTrack).keys, "U\t = Select current / next song");
        // Stopped: no song to describe, no soundfont to change.
        p.currentKind = kKindNone;
        // Stopped: no kind, slot -1 and slot 0 emptied, then songInfoCleared; the soundfont line
        // goes even when two soundfonts are known.
        p.currentSlot = -1;
        p.playbackSlots[0] = {};
        run.ui->songInfoCleared();
        EXPECT_EQ(tips.entry(kTipTrack).description, "Current track\r(no media information available)");
        EXPECT_EQ(tips.entry(kTipTrack).keys, "U\t = Select current / next song");
    }
}

// A station describes itself and names its keys in the current-track tooltip: its homepage and the key that
// opens it only where web links are allowed.
TEST(PlayerTooltips, TheCurrentTrackTooltipOfAStationNamesItAndItsKeys) {
    // The homepage line and its key appear only when urlInputAllowed is on; the station line shows
    // either way.
    for (const bool webLinks : {true, false}) {
        SCOPED_TRACE(webLinks);
        WindowRun run({}, [](test::FakeLayer& layer) {
            layer.songs[7].station = "Radio Test";
            layer.songs[7].station2 = "http://radio.example/";
        });
        ASSERT_EQ(run.result, StartupResult::RunMessageLoop);
        Application& app = *run.app;
        app.settings.GetFileInfos = true;
        app.shell.urlInputAllowed = webLinks;
        const TooltipHover& tips = run.window().bottomPanel().tooltips();
        Player& p = app.player;
        p.currentKind = kKindStream;
        p.currentSlot = 0;
        // CR-separated: the stream address, then its caption.
        p.currentStream = "http://radio.example/live\rTest caption\r";
        p.playbackSlots[0].handle = 7;
        p.playbackSlots[0].isStream = true;
        p.playbackSlots[0].name = "http://radio.example/live";
        run.ui->songTitleChanged();
        const QString radio = app.commands.entry(406).localKey;
        const QString reconnect = app.commands.entry(407).localKey;
        const QString homepage = app.commands.entry(408).localKey;
        ASSERT_FALSE(radio.isEmpty());
        ASSERT_FALSE(reconnect.isEmpty());
        if (webLinks) {
            EXPECT_EQ(tips.entry(kTipTrack).description,
                      "Current track\rfiletype: internet radio\rstation: Radio Test\rhomepage: "
                      "http://radio.example/\rno information available");
            QString keys = radio + "\t = Internet radio\r" + reconnect + "\t = Reconnect";
            // The homepage key may be unbound, in which case its line is left out.
            if (!homepage.isEmpty())
                keys += "\r" + homepage + "\t = Open homepage";
            EXPECT_EQ(tips.entry(kTipTrack).keys, keys);
        } else {
            EXPECT_EQ(
                tips.entry(kTipTrack).description,
                "Current track\rfiletype: internet radio\rstation: Radio Test\rno information available");
            EXPECT_EQ(tips.entry(kTipTrack).keys,
                      radio + "\t = Internet radio\r" + reconnect + "\t = Reconnect");
        }
    }
}

} // namespace
} // namespace tarnel
