/*
 * OwnerListBox is a scroll area that holds no items, only their count and row state. m_sel keeps
 * one byte per row and m_selCount the number of set bytes; m_caret, m_anchor and m_top are the
 * caret, the range anchor and the first visible row. Each visible row is drawn by the row-painter
 * callback, or filled plainly when none is set. Selection follows Single or Extended mode through
 * setSel, selItemRange and the press and key handlers, which emit selChange. A subclass may hold
 * back a press on a selected row (holdPress) and turn it into a drag (startDrag) or replay it on
 * release. setRedraw(false) calls nest; while any lock is held, repaints and scroll-bar syncing
 * are skipped, then done once when the last lock is released.
 */
#include "ui/lists/owner_list_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

namespace tarnel {

namespace {

// A standard wheel notch of 120 units scrolls three rows.
constexpr int kWheelUnitsPerRow = 40;

} // namespace

OwnerListBox::OwnerListBox(SelectionMode mode, QWidget* parent) : QAbstractScrollArea(parent), m_mode(mode) {
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    // The context menu opens when the right button goes up, not when it goes down.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    syncScrollBars();
}

void OwnerListBox::setRowHeight(int height) {
    // The height is at least 1, so visibleRows, rowAt and paintEvent never divide by zero.
    m_rowHeight = std::max(1, height);
    syncScrollBars();
    viewport()->update();
}

// Only reserves memory; the row count does not change.
void OwnerListBox::reserve(int rows) {
    if (rows > 0)
        m_sel.reserve(static_cast<std::size_t>(rows));
}

void OwnerListBox::appendRows(int n) {
    if (n <= 0)
        return;
    // New rows start unselected, and the caret moves to row 0 if the list was empty.
    m_count += n;
    m_sel.resize(static_cast<std::size_t>(m_count), 0);
    if (m_caret < 0)
        m_caret = 0;
    syncScrollBars();
    if (!redrawLocked())
        viewport()->update();
}

void OwnerListBox::removeRows(std::span<const int> rows) {
    if (rows.empty())
        return;
    // rows must be ascending with no duplicates. It is walked in step with removeRowsWhere's
    // ascending scan, so an index out of order is missed, and so is every index after it.
    std::size_t next = 0;
    removeRowsWhere([&](int row) {
        if (next < rows.size() && rows[next] == row) {
            ++next;
            return true;
        }
        return false;
    });
}

// Compacts m_sel in place, keeping the bytes of surviving rows in order and lowering m_selCount
// for each selected row removed. With 5 rows and rows 1 and 3 removed, the bytes of rows 0, 2 and
// 4 move to 0, 1 and 2.
void OwnerListBox::removeRowsWhere(const std::function<bool(int row)>& remove) {
    std::size_t w = 0;
    for (std::size_t r = 0; r < static_cast<std::size_t>(m_count); ++r) {
        if (remove(static_cast<int>(r))) {
            if (m_sel[r] != 0)
                --m_selCount;
            continue;
        }
        m_sel[w++] = m_sel[r];
    }
    m_count = static_cast<int>(w);
    m_sel.resize(w);
    // The caret and anchor keep their index, not the row they marked, and are clamped to the new
    // last row. The caret becomes -1 when the list empties.
    m_caret = m_count == 0 ? -1 : std::min(m_caret, m_count - 1);
    // When the list empties, the minimum with m_count - 1 makes the anchor -1.
    m_anchor = std::min(m_anchor, m_count - 1);
    syncScrollBars();
    if (!redrawLocked())
        viewport()->update();
}

void OwnerListBox::clear() {
    m_count = 0;
    m_sel.clear();
    m_selCount = 0;
    m_caret = -1;
    m_anchor = -1;
    m_top = 0;
    m_wheelRest = 0;
    // Any held-back press is dropped as well.
    m_held = {};
    syncScrollBars();
    if (!redrawLocked())
        viewport()->update();
}

// Does nothing when the byte already has the wanted state, so m_selCount counts only real changes.
void OwnerListBox::setSelByte(int row, bool on) {
    std::uint8_t& b = m_sel[static_cast<std::size_t>(row)];
    if ((b != 0) == on)
        return;
    b = on ? 1 : 0;
    m_selCount += on ? 1 : -1;
}

// A negative row means every row. Selecting all is refused in Single mode, but clearing all is
// allowed. In Single mode, selecting a new row clears the others first, so at most one stays
// selected.
void OwnerListBox::setSel(int row, bool on) {
    if (row < 0) {
        if (m_mode == SelectionMode::Single && on)
            return;
        std::memset(m_sel.data(), on ? 1 : 0, m_sel.size());
        m_selCount = on ? m_count : 0;
    } else if (row < m_count) {
        if (m_mode == SelectionMode::Single && on && m_selCount > 0 && !isSelected(row)) {
            std::memset(m_sel.data(), 0, m_sel.size());
            m_selCount = 0;
        }
        setSelByte(row, on);
    } else {
        // A row past the end changes nothing and triggers no repaint.
        return;
    }
    if (!redrawLocked())
        viewport()->update();
}

// The range is inclusive, may be given in either order, and is clipped to the list. In Single mode
// only the larger end is set. For example, first 7 and last 3 on 5 rows becomes rows 3 to 4, and
// Single mode selects row 4.
void OwnerListBox::selItemRange(bool on, int first, int last) {
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, m_count - 1);
    if (m_mode == SelectionMode::Single) {
        if (first <= last)
            setSel(last, on);
        return;
    }
    for (int r = first; r <= last; ++r)
        setSelByte(r, on);
    if (!redrawLocked())
        viewport()->update();
}

void OwnerListBox::invertSelection() {
    if (m_mode == SelectionMode::Single)
        return;
    std::uint8_t* p = m_sel.data();
    const std::size_t n = m_sel.size();
    for (std::size_t i = 0; i < n; ++i)
        p[i] ^= 1;
    // Every byte flips, so the count becomes its complement and each byte stays 0 or 1.
    m_selCount = m_count - m_selCount;
    if (!redrawLocked())
        viewport()->update();
}

std::vector<int> OwnerListBox::selItems() const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(m_selCount));
    const std::uint8_t* p = m_sel.data();
    // The scan stops once m_selCount rows are found, at the last selected row.
    for (int r = 0; r < m_count && static_cast<int>(rows.size()) < m_selCount; ++r)
        if (p[r] != 0)
            rows.push_back(r);
    return rows;
}

void OwnerListBox::setCaretIndex(int row) {
    if (row < 0 || row >= m_count)
        return;
    // Both the old and the new caret row are repainted, so the focus frame moves.
    const int old = m_caret;
    m_caret = row;
    updateRow(old);
    updateRow(row);
}

void OwnerListBox::setTopIndex(int row) {
    // The top is clamped so the last page stays full: with 100 rows and 10 visible, the top can be
    // at most 90.
    const int maxTop = std::max(0, m_count - visibleRows());
    row = std::clamp(row, 0, maxTop);
    if (row == m_top)
        return;
    m_top = row;
    if (!redrawLocked()) {
        // While redraw is locked only m_top changes; the syncScrollBars call on unlock moves the
        // bar. m_syncing stops scrollContentsBy from reacting to this setValue.
        m_syncing = true;
        verticalScrollBar()->setValue(m_top);
        m_syncing = false;
        viewport()->update();
    }
}

int OwnerListBox::visibleRows() const {
    // At least 1, even when the viewport is shorter than a row.
    return std::max(1, viewport()->height() / m_rowHeight);
}

void OwnerListBox::ensureVisible(int row) {
    if (row < 0 || row >= m_count)
        return;
    const int v = visibleRows();
    // Scrolls as little as possible: a row above the view becomes the top, a row below it becomes
    // the bottom line. With top 0 and 10 rows visible, row 15 gives top 6.
    if (row < m_top)
        setTopIndex(row);
    else if (row >= m_top + v)
        setTopIndex(row - v + 1);
}

int OwnerListBox::rowAt(QPoint viewportPos) const {
    if (viewportPos.y() < 0)
        return -1;
    // With row height 20 and top 5, y 45 gives row 7. A row past the end gives -1.
    const long long row = m_top + static_cast<long long>(viewportPos.y() / m_rowHeight);
    return row < m_count ? static_cast<int>(row) : -1;
}

QRect OwnerListBox::rowRect(int row) const {
    // Rows shift left by the horizontal scroll and are at least as wide as the viewport, so the
    // background fills it.
    const int x = -horizontalScrollBar()->value();
    const int width = std::max(viewport()->width(), m_extent);
    return {x, (row - m_top) * m_rowHeight, width, m_rowHeight};
}

void OwnerListBox::setHorizontalExtent(int pixels) {
    m_extent = std::max(0, pixels);
    syncScrollBars();
}

void OwnerListBox::setRedraw(bool on) {
    if (on) {
        // A setRedraw(true) without a matching false is ignored, and only the last unlock syncs
        // and repaints.
        if (m_redrawLocks == 0 || --m_redrawLocks > 0)
            return;
        syncScrollBars();
        viewport()->update();
    } else {
        ++m_redrawLocks;
    }
}

void OwnerListBox::updateRow(int row) {
    // Only rows on screen are repainted; the upper bound takes in the row that is partly visible
    // at the bottom.
    if (redrawLocked() || row < m_top || row > m_top + visibleRows() || row >= m_count)
        return;
    viewport()->update(0, (row - m_top) * m_rowHeight, viewport()->width(), m_rowHeight);
}

void OwnerListBox::syncScrollBars() {
    if (redrawLocked())
        return;
    m_syncing = true;
    const int v = visibleRows();
    // The vertical bar counts in rows: its value is the top row and its page is the visible rows.
    // The horizontal bar counts in pixels past the viewport width.
    const int maxTop = std::max(0, m_count - v);
    m_top = std::clamp(m_top, 0, maxTop);
    QScrollBar* vs = verticalScrollBar();
    vs->setRange(0, maxTop);
    vs->setPageStep(v);
    vs->setValue(m_top);
    QScrollBar* hs = horizontalScrollBar();
    hs->setRange(0, std::max(0, m_extent - viewport()->width()));
    hs->setPageStep(std::max(1, viewport()->width()));
    hs->setSingleStep(std::max(1, m_rowHeight));
    m_syncing = false;
}

// Called when the user moves a scroll bar. The offsets are ignored: the top row is read back from
// the vertical bar, and the horizontal offset is read in rowRect when painting.
void OwnerListBox::scrollContentsBy(int, int) {
    if (m_syncing)
        return;
    m_top = verticalScrollBar()->value();
    viewport()->update();
}

void OwnerListBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The visible row count depends on the viewport height, so the ranges are worked out again.
    syncScrollBars();
}

void OwnerListBox::paintEvent(QPaintEvent* event) {
    if (redrawLocked())
        return;
    QPainter p(viewport());
    const QRect dirty = event->rect();
    // Only rows that touch the dirty rectangle are painted. Dirty y 30 to 69 with row height 20
    // and top 10 paints rows 11 to 13.
    const int first = m_top + std::max(0, dirty.top()) / m_rowHeight;
    const int last = std::min(m_count - 1, m_top + dirty.bottom() / m_rowHeight);
    const bool focus = hasFocus();
    for (int row = first; row <= last; ++row) {
        RowInfo info;
        info.rect = rowRect(row);
        info.row = row;
        info.selected = m_sel[static_cast<std::size_t>(row)] != 0;
        info.caret = row == m_caret;
        info.focused = focus && info.caret;
        // Saving and restoring keeps the callback's pen, font and clip changes from reaching the
        // next row.
        p.save();
        if (m_painter) {
            m_painter(p, info);
        } else {
            p.fillRect(info.rect, palette().color(info.selected ? QPalette::Highlight : QPalette::Base));
        }
        p.restore();
        if (info.focused) {
            QStyleOptionFocusRect o;
            o.initFrom(this);
            // The frame spans the viewport width whatever the horizontal scroll.
            o.rect = QRect(0, info.rect.top(), viewport()->width(), info.rect.height());
            o.backgroundColor = palette().color(info.selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
        }
    }
}

// By default no press is held back.
bool OwnerListBox::holdPress(int, QPoint, Qt::MouseButton) {
    return false;
}

void OwnerListBox::startDrag(int) {}

void OwnerListBox::contextMenuRelease(int, QPoint) {}

// Only the left button changes the selection. Shift selects from the anchor, replacing the
// selection unless Ctrl is also down, and leaves the anchor in place. Ctrl toggles the row. A
// plain press selects only the row.
void OwnerListBox::pressRow(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (button != Qt::LeftButton || row < 0)
        return;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    if (m_mode == SelectionMode::Single) {
        setSel(row, true);
        m_anchor = row;
    } else if (shift) {
        if (!ctrl)
            clearSelection();
        const int from = m_anchor >= 0 ? m_anchor : row;
        selItemRange(true, from, row);
    } else if (ctrl) {
        setSel(row, !isSelected(row));
        m_anchor = row;
    } else {
        clearSelection();
        setSel(row, true);
        m_anchor = row;
    }
    setCaretIndex(row);
    ensureVisible(row);
    // Later moves with the button down stretch the selection (see mouseMoveEvent).
    m_dragSelecting = true;
    emit selChange();
}

void OwnerListBox::mousePressEvent(QMouseEvent* event) {
    m_held = {};
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    const Qt::MouseButton button = event->button();
    if ((button == Qt::LeftButton || button == Qt::RightButton) && isSelected(row) &&
        holdPress(row, pos, button)) {
        m_held = {true, pos, event->globalPosition().toPoint(), button, event->modifiers(), row};
        return;
    }
    pressRow(row, button, event->modifiers());
}

void OwnerListBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_held.active) {
        // Moving the held press by at least the drag distance starts a drag; smaller moves do
        // nothing.
        if ((pos - m_held.pos).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = m_held.row;
            m_held = {};
            startDrag(row);
        }
        return;
    }
    if (!m_dragSelecting || (event->buttons() & Qt::LeftButton) == 0 || m_count == 0)
        return;
    // Dragging with the button down stretches the selection from the anchor, scrolling at the edges.
    int row = rowAt(pos);
    // Above the viewport the target is the row above the top; past the rows it is the row after
    // the last visible one, clamped. Each move then scrolls by one row.
    if (pos.y() < 0)
        row = std::max(0, m_top - 1);
    else if (row < 0)
        row = std::min(m_count - 1, m_top + visibleRows());
    if (row == m_caret)
        return;
    if (m_mode == SelectionMode::Single) {
        setSel(row, true);
    } else if ((event->modifiers() & Qt::ControlModifier) == 0) {
        clearSelection();
        selItemRange(true, m_anchor >= 0 ? m_anchor : row, row);
    }
    setCaretIndex(row);
    ensureVisible(row);
    emit selChange();
}

void OwnerListBox::mouseReleaseEvent(QMouseEvent* event) {
    m_dragSelecting = false;
    if (m_held.active && m_held.button == event->button()) {
        // The held-back press went up where it was: it counts as a plain press after all.
        const HeldPress held = m_held;
        m_held = {};
        pressRow(held.row, held.button, held.modifiers);
    }
    // The row passed is -1 when the release lands below the last row.
    if (event->button() == Qt::RightButton)
        contextMenuRelease(rowAt(event->position().toPoint()), event->globalPosition().toPoint());
}

void OwnerListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton)
        return;
    pressRow(row, Qt::LeftButton, event->modifiers());
    // The press runs first so the double-clicked row is selected; dblClk is sent only for a real
    // row.
    if (row >= 0)
        emit dblClk(row);
}

// The row is clamped to the list. In Extended mode, Ctrl alone moves the caret without touching
// selection or anchor.
void OwnerListBox::moveCaret(int row, Qt::KeyboardModifiers modifiers) {
    if (m_count == 0)
        return;
    row = std::clamp(row, 0, m_count - 1);
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    if (m_mode == SelectionMode::Single) {
        setSel(row, true);
        m_anchor = row;
    } else if (shift) {
        if (!ctrl)
            clearSelection();
        selItemRange(true, m_anchor >= 0 ? m_anchor : row, row);
    } else if (!ctrl) {
        clearSelection();
        setSel(row, true);
        m_anchor = row;
    }
    setCaretIndex(row);
    ensureVisible(row);
    emit selChange();
}

bool OwnerListBox::listKey(int key, Qt::KeyboardModifiers modifiers) {
    // A caret of -1 counts as 0, and Down from -1 goes to row 0.
    const int caret = std::max(m_caret, 0);
    // A page is one row less than the visible rows, so one row stays in view: 10 visible rows move
    // 9.
    const int page = std::max(1, visibleRows() - 1);
    switch (key) {
    case Qt::Key_Up:
        moveCaret(caret - 1, modifiers);
        return true;
    case Qt::Key_Down:
        moveCaret(m_caret < 0 ? 0 : caret + 1, modifiers);
        return true;
    case Qt::Key_PageUp:
        moveCaret(caret - page, modifiers);
        return true;
    case Qt::Key_PageDown:
        moveCaret(caret + page, modifiers);
        return true;
    case Qt::Key_Home:
        moveCaret(0, modifiers);
        return true;
    case Qt::Key_End:
        moveCaret(m_count - 1, modifiers);
        return true;
    case Qt::Key_Space:
        if (m_count == 0)
            return true;
        if ((modifiers & Qt::ControlModifier) != 0 && m_mode == SelectionMode::Extended) {
            setSel(caret, !isSelected(caret));
            m_anchor = caret;
            emit selChange();
        } else {
            // Space without Ctrl, or in Single mode, selects the caret row as a click would. Ctrl
            // is removed so that moveCaret does not treat it as a move that leaves the selection
            // alone.
            moveCaret(caret, modifiers & ~Qt::ControlModifier);
        }
        return true;
    default:
        return false;
    }
}

void OwnerListBox::keyPressEvent(QKeyEvent* event) {
    // Select-all works only in Extended mode, and the key is used up even on an empty list.
    if (m_mode == SelectionMode::Extended && event->matches(QKeySequence::SelectAll)) {
        if (m_count > 0) {
            selectAll();
            emit selChange();
        }
        event->accept();
        return;
    }
    // Only Shift and Ctrl are passed on; keys listKey does not handle go to the scroll area.
    if (listKey(event->key(), event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void OwnerListBox::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Whole rows only; what is left waits for the next turn in the same direction.
    if ((delta > 0) != (m_wheelRest > 0) && m_wheelRest != 0)
        m_wheelRest = 0;
    m_wheelRest += delta;
    const int rows = m_wheelRest / kWheelUnitsPerRow;
    m_wheelRest -= rows * kWheelUnitsPerRow;
    if (rows != 0)
        setTopIndex(m_top - rows);
    event->accept();
}

void OwnerListBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret row is repainted to show or hide its focus frame.
    updateRow(m_caret);
}

void OwnerListBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    updateRow(m_caret);
}

} // namespace tarnel
