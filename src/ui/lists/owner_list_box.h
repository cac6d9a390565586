#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QPainter;

namespace tarnel {

// A list of fixed-height rows that are drawn by their owner, for lists of millions of rows: the list holds
// only the number of rows and one selection byte per row; row i stands for entry i of whatever the owner
// shows, and every text is drawn from the owner's data. Selection works like a classic list box: single,
// or extended (click, Shift+click from the anchor, Ctrl+click, Shift/Ctrl with the movement keys,
// Ctrl+Space), with a caret row and an anchor row apart from the selection.
class OwnerListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class SelectionMode { Single, Extended };

    struct RowInfo {
        QRect rect; // the whole row in viewport coordinates, shifted by the horizontal scroll
        int row = 0;
        bool selected = false;
        bool caret = false;
        bool focused = false; // the list has the focus and this is the caret row
    };
    using RowPainter = std::function<void(QPainter&, const RowInfo&)>;

    explicit OwnerListBox(SelectionMode mode, QWidget* parent = nullptr);

    void setRowPainter(RowPainter painter) { m_painter = std::move(painter); }
    void setRowHeight(int height);
    int rowHeight() const { return m_rowHeight; }

    // Rows.
    int count() const { return m_count; }
    void reserve(int rows);
    // Rows count..count+n-1 are added, unselected.
    void appendRows(int n);
    // Removes the given rows (ascending, no duplicates) in one pass; the rows after them close up with
    // their selection. The caret keeps its number, clamped to the last row.
    void removeRows(std::span<const int> rows);
    // Removes every row for which remove(row) is true, in one pass.
    void removeRowsWhere(const std::function<bool(int row)>& remove);
    void clear();

    // Selection.
    bool isSelected(int row) const {
        return row >= 0 && row < m_count && m_sel[static_cast<std::size_t>(row)] != 0;
    }
    // row -1: every row. In single mode selecting a row deselects the others.
    void setSel(int row, bool on);
    void selItemRange(bool on, int first, int last);
    void selectAll() { setSel(-1, true); }
    void clearSelection() { setSel(-1, false); }
    void invertSelection();
    int selCount() const { return m_selCount; }
    std::vector<int> selItems() const;
    int caretIndex() const { return m_caret; }
    void setCaretIndex(int row);
    int anchor() const { return m_anchor; }
    void setAnchor(int row) { m_anchor = row; }

    // Scrolling by rows.
    int topIndex() const { return m_top; }
    void setTopIndex(int row);
    // Rows that fit into the list's height (the last partial row does not count).
    int visibleRows() const;
    // Scrolls the least needed so that the row is fully visible.
    void ensureVisible(int row);
    // The row under a viewport point, -1 for none.
    int rowAt(QPoint viewportPos) const;
    QRect rowRect(int row) const;
    void setHorizontalExtent(int pixels);
    int horizontalExtent() const { return m_extent; }

    // Redraw lock: while any lock is held the list neither paints nor moves its scroll bars.
    void setRedraw(bool on);
    bool redrawLocked() const { return m_redrawLocks > 0; }
    void updateRow(int row);
    void updateRows() { viewport()->update(); }

    // Memory the list holds for its rows, in bytes.
    std::size_t rowMemoryBytes() const { return m_sel.capacity(); }

signals:
    // The selection or the caret changed by the user's hand (once per action).
    void selChange();
    void dblClk(int row);

protected:
    // A press on a selected row that the owner wants to hold back (to drag the selection): the press is
    // passed on only when the button goes up without a move.
    virtual bool holdPress(int row, QPoint viewportPos, Qt::MouseButton button);
    // The pointer moved with a held-back press: start the drag.
    virtual void startDrag(int row);
    // The right button went up over `row` (-1: below the last row).
    virtual void contextMenuRelease(int row, QPoint globalPos);

    // The plain list keys: movement with Shift and Ctrl, Space, Ctrl+Space. True when the key was taken.
    bool listKey(int key, Qt::KeyboardModifiers modifiers);
    // Moves the caret to `row` as the movement keys do: plain selects that row alone, Shift the range from
    // the anchor, Ctrl moves only the caret.
    void moveCaret(int row, Qt::KeyboardModifiers modifiers);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct HeldPress {
        bool active = false;
        QPoint pos;
        QPoint globalPos;
        Qt::MouseButton button = Qt::NoButton;
        Qt::KeyboardModifiers modifiers;
        int row = -1;
    };

    void pressRow(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void syncScrollBars();
    void setSelByte(int row, bool on);

    SelectionMode m_mode;
    RowPainter m_painter;
    int m_rowHeight = 17;
    int m_count = 0;
    std::vector<std::uint8_t> m_sel;
    int m_selCount = 0;
    int m_caret = -1;
    int m_anchor = -1;
    int m_top = 0;
    int m_extent = 0;
    int m_redrawLocks = 0;
    int m_wheelRest = 0;
    bool m_syncing = false;
    bool m_dragSelecting = false;
    HeldPress m_held;
};

} // namespace tarnel
