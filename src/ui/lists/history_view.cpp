/*
 * HistoryView lists m_app.playlist.previousSongs, one row per entry, drawing the start time, a
 * song icon and the title in an 11-point font. Rows come in through previousSongAppended, which
 * the constructor also calls for the entries that already exist, and leave from the top through
 * oldestPreviousSongDropped. The widest time and title seen set the horizontal extent. Activating
 * a row calls the m_hide callback and then ActivatePreviousSong; Escape, a right click or losing
 * focus also hide the list.
 */
#include "ui/lists/history_view.h"

#include "app/application.h"
#include "playlist/add_commands.h"
#include "playlist/music_file_types.h"
#include "playlist/previous_songs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace tarnel {

namespace {

constexpr double kHistoryPointSize = 11.0;

} // namespace

HistoryView::HistoryView(Application& app, std::function<void()> hide, QWidget* parent)
    : OwnerListBox(SelectionMode::Single, parent), m_app(app), m_hide(std::move(hide)) {
    setObjectName(QStringLiteral("previousSongs"));
    m_font = QApplication::font();
    m_font.setPointSizeF(kHistoryPointSize);
    setFont(m_font);
    const int rowHeight = std::max(16, QFontMetrics(m_font).height());
    setRowHeight(rowHeight);
    const QIcon song =
        QIcon::fromTheme(QStringLiteral("audio-x-generic"), style()->standardIcon(QStyle::SP_FileIcon));
    // The icon is a square pixmap whose side is the row height, rendered at the widget's device
    // pixel ratio.
    m_icon = song.pixmap(QSize(rowHeight, rowHeight), devicePixelRatioF());
    setRowPainter([this](QPainter& p, const RowInfo& info) { paintRow(p, info); });
    const int entries = static_cast<int>(app.playlist.previousSongs.size());
    for (int i = 0; i < entries; ++i)
        previousSongAppended(i);
    // A double-click has already selected the row through pressRow before dblClk arrives.
    connect(this, &OwnerListBox::dblClk, this, [this](int row) { activate(row); });
}

void HistoryView::previousSongAppended(int index) {
    const auto& history = m_app.playlist.previousSongs;
    if (index < 0 || index >= static_cast<int>(history.size()))
        return;
    // If the last row was selected before the append, the selection moves on to the new last row
    // so the newest song stays selected; otherwise the selection is left where it is.
    const bool followLast = count() > 0 && isSelected(count() - 1);
    appendRows(1);
    const QFontMetrics metrics(m_font);
    const PreviousSong& song = history[static_cast<std::size_t>(index)];
    // These widths only grow; they do not shrink when songs are dropped.
    m_timeWidth = std::max(m_timeWidth, metrics.horizontalAdvance(song.startTime));
    m_widestTitle = std::max(m_widestTitle, metrics.horizontalAdvance(song.title));
    if (followLast) {
        setSel(count() - 1, true);
        setCaretIndex(count() - 1);
    }
    updateExtent();
}

void HistoryView::oldestPreviousSongDropped() {
    // Removes only row 0, since view rows match history indices with the oldest at the top.
    const int first[] = {0};
    removeRows(first);
}

// Follows paintRow's layout: margin, time, margin, icon (row-height wide), margin, title, margin.
// For example 4+50+4+16+4+200+4 = 282.
void HistoryView::updateExtent() {
    setHorizontalExtent(m_margin + m_timeWidth + m_margin + rowHeight() + m_margin + m_widestTitle +
                        m_margin);
}

void HistoryView::selectNewest() {
    if (count() == 0)
        return;
    setSel(count() - 1, true);
    setCaretIndex(count() - 1);
    ensureVisible(count() - 1);
}

void HistoryView::hideList() {
    if (m_hide)
        m_hide();
}

void HistoryView::activate(int row) {
    if (row < 0 || row >= count())
        return;
    hideList();
    ActivatePreviousSong(m_app, row, SupportedFileTypes());
}

void HistoryView::paintRow(QPainter& p, const RowInfo& info) {
    const QPalette& pal = palette();
    p.fillRect(info.rect, pal.color(info.selected ? QPalette::Highlight : QPalette::Base));
    const auto& history = m_app.playlist.previousSongs;
    if (info.row >= static_cast<int>(history.size()))
        return;
    const PreviousSong& song = history[static_cast<std::size_t>(info.row)];
    p.setFont(m_font);
    p.setPen(pal.color(info.selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(m_font);
    // Centres the text vertically. A 20-pixel row with ascent 14 and descent 4 puts the baseline
    // at top + (20+10)/2 = top + 15.
    const int baseline = info.rect.top() + (info.rect.height() + metrics.ascent() - metrics.descent()) / 2;
    int x = info.rect.left() + m_margin;
    p.drawText(x, baseline, song.startTime);
    x += m_timeWidth + m_margin;
    p.drawPixmap(QRect(x, info.rect.top(), info.rect.height(), info.rect.height()), m_icon);
    x += info.rect.height() + m_margin;
    p.drawText(x, baseline, song.title);
}

void HistoryView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // activate ignores a caret of -1, which happens when the list is empty.
        activate(caretIndex());
        event->accept();
        return;
    case Qt::Key_Escape:
        hideList();
        // After hiding, the selection goes back to the song that is playing.
        selectNewest();
        event->accept();
        return;
    default:
        OwnerListBox::keyPressEvent(event);
    }
}

void HistoryView::mouseReleaseEvent(QMouseEvent* event) {
    OwnerListBox::mouseReleaseEvent(event);
    const int row = rowAt(event->position().toPoint());
    // A left click on a row activates it; a left click below the last row does nothing.
    if (event->button() == Qt::LeftButton && row >= 0) {
        activate(row);
    } else if (event->button() == Qt::RightButton) {
        hideList();
        selectNewest();
    }
}

void HistoryView::focusOutEvent(QFocusEvent* event) {
    OwnerListBox::focusOutEvent(event);
    // Focus taken by a popup such as a menu does not hide the list, and a list that is already
    // hidden is not hidden again.
    if (isVisible() && event->reason() != Qt::PopupFocusReason)
        hideList();
}

} // namespace tarnel
