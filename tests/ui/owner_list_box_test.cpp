/*
 * Tests OwnerListBox through RecordingList, a subclass with 10-pixel rows and a 100-pixel
 * viewport, so exactly ten rows fit. It holds back every press through holdPress and logs the rows
 * of drags and context menus instead of acting on them. Mouse and Wheel send synthetic events
 * straight to the viewport. The tests cover removing rows while keeping the selection, wheel steps
 * that carry a remainder, a held press that drags or turns into a click, and the redraw lock on
 * the scroll bars.
 */
#include "ui/lists/owner_list_box.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// A list that holds back presses on selected rows and records drags and context menus.
class RecordingList final : public OwnerListBox {
public:
    RecordingList() : OwnerListBox(SelectionMode::Extended) {
        setRowHeight(10);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The frame is added on both sides so the viewport is exactly 100 pixels tall; with the
        // horizontal bar off, nothing else takes height.
        resize(200, 100 + 2 * frameWidth());
        show();
    }
    std::vector<int> drags;
    std::vector<int> menus;

protected:
    // Returning true holds back every press, which the drag test relies on.
    bool holdPress(int, QPoint, Qt::MouseButton) override { return true; }
    void startDrag(int row) override { drags.push_back(row); }
    void contextMenuRelease(int row, QPoint) override { menus.push_back(row); }
};

void Mouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // A release reports no button held. A move reports no button as the cause, while still listing
    // the held one among the buttons held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QApplication::sendEvent(target, &e);
}

void Wheel(QWidget* target, int delta) {
    // The vertical angle delta carries the amount, 120 units per notch; a negative value scrolls
    // down.
    QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

TEST(OwnerListBox, RemovalInOnePassKeepsTheSelectionOfTheRowsThatStay) {
    RecordingList list;
    list.appendRows(10);
    for (int r : {1, 2, 5, 8})
        list.setSel(r, true);
    list.setCaretIndex(9);
    const std::vector<int> gone = {0, 2, 8, 9};
    // Rows 1, 3, 4, 5, 6 and 7 remain and become rows 0 to 5. The caret on removed row 9 moves to
    // the new last row, 5.
    list.removeRows(gone);
    EXPECT_EQ(list.count(), 6);
    // Rows 1, 3, 4, 5, 6, 7 stay: 1 and 5 were selected.
    EXPECT_EQ(list.selItems(), (std::vector<int>{0, 3}));
    EXPECT_EQ(list.selCount(), 2);
    EXPECT_EQ(list.caretIndex(), 5);
    list.invertSelection();
    // Inverting over the six rows leaves 1, 2, 4 and 5 selected.
    EXPECT_EQ(list.selItems(), (std::vector<int>{1, 2, 4, 5}));
}

TEST(OwnerListBox, WheelScrollsWholeRowsAndKeepsTheRestUntilTheDirectionTurns) {
    RecordingList list;
    list.appendRows(100);
    // Ten rows fit; setTopIndex(1000) is clamped to 100 - 10 = 90 further down.
    ASSERT_EQ(list.visibleRows(), 10);
    list.setTopIndex(50);
    // 120 units give three rows, so one row takes 40 units.
    Wheel(list.viewport(), -120); // one notch down: three rows
    EXPECT_EQ(list.topIndex(), 53);
    Wheel(list.viewport(), -30);
    EXPECT_EQ(list.topIndex(), 53);
    Wheel(list.viewport(), -30); // 60 units: one row, 20 kept
    EXPECT_EQ(list.topIndex(), 54);
    Wheel(list.viewport(), 30); // turning back drops the rest
    EXPECT_EQ(list.topIndex(), 54);
    // The 30 units kept after the turn plus these 10 make 40, one row up, 54 to 53.
    Wheel(list.viewport(), 10);
    EXPECT_EQ(list.topIndex(), 53);
    list.setTopIndex(1000); // never past the last page
    EXPECT_EQ(list.topIndex(), 90);
}

TEST(OwnerListBox, AHeldPressOnASelectedRowDragsWhenMovedAndSelectsWhenReleased) {
    RecordingList list;
    list.appendRows(20);
    list.selItemRange(true, 2, 4);
    list.setAnchor(2);
    // With 10-pixel rows, y = 35 is row 3.
    const QPoint row3(20, 35);
    // Pressed and moved: the selection stays and a drag starts.
    Mouse(list.viewport(), QEvent::MouseButtonPress, row3, Qt::LeftButton);
    // Moving 30 pixels with the press held starts a drag from the pressed row.
    Mouse(list.viewport(), QEvent::MouseMove, row3 + QPoint(0, 30), Qt::LeftButton);
    EXPECT_EQ(list.drags, std::vector<int>{3});
    EXPECT_EQ(list.selItems(), (std::vector<int>{2, 3, 4}));
    Mouse(list.viewport(), QEvent::MouseButtonRelease, row3 + QPoint(0, 30), Qt::LeftButton);
    // Pressed and released in place: a plain click after all.
    Mouse(list.viewport(), QEvent::MouseButtonPress, row3, Qt::LeftButton);
    EXPECT_EQ(list.selItems(), (std::vector<int>{2, 3, 4}));
    Mouse(list.viewport(), QEvent::MouseButtonRelease, row3, Qt::LeftButton);
    EXPECT_EQ(list.selItems(), std::vector<int>{3});
    EXPECT_EQ(list.caretIndex(), 3);
    // Shift+click spans from the anchor; Ctrl+click toggles.
    Mouse(list.viewport(), QEvent::MouseButtonPress, QPoint(20, 65), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(20, 65), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(list.selItems(), (std::vector<int>{3, 4, 5, 6}));
    // y = 5 is row 0; the Ctrl press adds it without waiting for the release.
    Mouse(list.viewport(), QEvent::MouseButtonPress, QPoint(20, 5), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(list.selItems(), (std::vector<int>{0, 3, 4, 5, 6}));
    // The context menu comes with the release of the right button.
    Mouse(list.viewport(), QEvent::MouseButtonPress, QPoint(20, 85), Qt::RightButton);
    EXPECT_TRUE(list.menus.empty());
    Mouse(list.viewport(), QEvent::MouseButtonRelease, QPoint(20, 85), Qt::RightButton);
    EXPECT_EQ(list.menus, std::vector<int>{8});
}

TEST(OwnerListBox, RedrawLockHoldsTheScrollBarsUntilReleased) {
    RecordingList list;
    list.setRedraw(false);
    list.appendRows(500);
    // While redraw is off, the scroll range stays at 0 despite the 500 rows.
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
    list.setRedraw(true);
    // The range is rows minus visible rows, 500 - 10 = 490, and a page step is the ten visible
    // rows.
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 490);
    EXPECT_EQ(list.verticalScrollBar()->pageStep(), 10);
}

} // namespace
} // namespace tarnel
