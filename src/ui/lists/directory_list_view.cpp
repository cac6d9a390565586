/*
 * DirectoryListView draws the application's directory-list entries on top of OwnerListBox. For
 * each entry it looks up the playlist row (entries.nodeRow) and paints either that row's full path
 * or its title, indented by its depth. It registers itself as m_app.directoryList.screen while it
 * exists. Its DirectoryListPort overrides let the directory-list code rebuild rows and select
 * entries, and pass position, size and drop-down changes on to the Hooks the main window supplies.
 * Keys and mouse releases call JumpToDirectory or FollowCaretFolder, closing the drop-down when
 * the list is at position 0. DirectoryHeader reads the list's icon, icon size and margin to paint
 * a caption and a drop-down button.
 */
#include "ui/lists/directory_list_view.h"

#include "app/application.h"
#include "refresh/directory_list_operations.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>

namespace tarnel {

DirectoryListView::DirectoryListView(Application& app, Hooks hooks, QWidget* parent)
    : OwnerListBox(SelectionMode::Single, parent), m_app(app), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("directoryList"));
    setFocusPolicy(Qt::StrongFocus);
    setRowPainter([this](QPainter& p, const RowInfo& info) { paintRow(p, info); });
    // The destructor clears this slot only while it still points at this view, so a later view
    // that has taken the slot keeps it.
    m_app.directoryList.screen = this;
}

DirectoryListView::~DirectoryListView() {
    if (m_app.directoryList.screen == this)
        m_app.directoryList.screen = nullptr;
}

void DirectoryListView::setFonts(const UiFonts& fonts) {
    m_font = fonts.base;
    setFont(m_font);
    const QFontMetrics metrics(m_font);
    // The icon is never smaller than 16 pixels and grows with the font: a font 20 pixels high
    // gives 20-pixel icons.
    m_iconSize = std::max(16, metrics.height());
    m_margin = 4;
    // The row is at least as tall as the icon, so the icon is never clipped.
    setRowHeight(std::max(fonts.rowHeight, m_iconSize));
    // If the icon theme has no folder icon, the style's standard directory icon is used instead.
    m_folderIcon = QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
    // This must run after the font, icon size and margin are set, because every measured width
    // uses them.
    measure();
    viewport()->update();
}

bool DirectoryListView::fullPathsShown() const {
    return FullPathsShown(m_app.settings.ShowFullPath, m_app.directoryList.position);
}

// Finds the widest entry in pixels so the horizontal scroll bar can reach it. In tree mode the
// width is the indent (step times depth) plus the title; in full mode it is the path alone. With
// icon 16 and margin 4 the step is 20, so a title 100 pixels wide at depth 2 measures 140 and the
// extent is 20+8+140=168.
void DirectoryListView::measure() {
    const DirectoryEntries& entries = m_app.directoryList.entries;
    const PlaylistRows& rows = m_app.playlist.rows;
    const QFontMetrics metrics(m_font);
    const int step = m_iconSize + m_margin;
    const bool full = fullPathsShown();
    int widest = 0;
    for (int k = 0; k < entries.count(); ++k) {
        const int row = entries.nodeRow(k);
        // Measuring stops at the first entry whose row lies past the playlist's rows; entries
        // after it are not measured.
        if (row >= rows.count())
            break;
        const int width = full ? metrics.horizontalAdvance(rows.path(row))
                               : step * rows.depth(row) + metrics.horizontalAdvance(rows.title(row));
        widest = std::max(widest, width);
    }
    // An empty list gets an extent of 0.
    setHorizontalExtent(entries.count() == 0 ? 0 : step + 2 * m_margin + widest);
}

void DirectoryListView::paintRow(QPainter& p, const RowInfo& info) {
    const QPalette& pal = palette();
    p.fillRect(info.rect, pal.color(info.selected ? QPalette::Highlight : QPalette::Base));
    const DirectoryEntries& entries = m_app.directoryList.entries;
    const PlaylistRows& rows = m_app.playlist.rows;
    // The background is filled first, so a row whose entry or playlist row is out of range is
    // still cleared, just left blank.
    if (info.row >= entries.count() || entries.nodeRow(info.row) >= rows.count())
        return;
    const int row = entries.nodeRow(info.row);
    const int step = m_iconSize + m_margin;
    const bool full = fullPathsShown();
    // In tree mode the icon sits at margin + step × depth and the text one step further on. With
    // margin 4, step 20 and depth 1 that is x 24 and 44. Full-path mode puts the icon at 4 and the
    // text at 20.
    const int iconX = info.rect.left() + (full ? m_margin : m_margin + step * rows.depth(row));
    const int textX = info.rect.left() + (full ? step : m_margin + step * (rows.depth(row) + 1));
    p.setPen(pal.color(info.selected ? QPalette::HighlightedText : QPalette::Text));
    p.setFont(m_font);
    const QRect iconBox(iconX, info.rect.top() + (info.rect.height() - m_iconSize) / 2, m_iconSize,
                        m_iconSize);
    if (!m_folderIcon.isNull())
        m_folderIcon.paint(&p, iconBox);
    else
        p.drawText(iconBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral(">"));
    // The width is clamped to 0 when the text would start past the row's right edge.
    const QRect textBox(textX, info.rect.top(), std::max(0, info.rect.right() - textX), info.rect.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               full ? rows.path(row) : rows.title(row));
    if (info.focused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = info.rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

// Rows are rebuilt only when the count changes. clear() resets selection, caret, anchor and
// scroll, so an unchanged count keeps all of them.
void DirectoryListView::entriesRebuilt(int n, bool enabled) {
    if (n != count()) {
        clear();
        appendRows(n);
    }
    setEnabled(enabled);
    measure();
    viewport()->update();
}

// Out-of-range entries are ignored. In Single mode setSel drops any earlier selection, so at most
// one entry stays selected.
void DirectoryListView::selectEntry(int entry) {
    if (entry < 0 || entry >= count())
        return;
    setSel(entry, true);
    setCaretIndex(entry);
    setAnchor(entry);
    ensureVisible(entry);
}

int DirectoryListView::selectedEntry() const {
    const std::vector<int> selected = selItems();
    // Returns -1 when nothing is selected.
    return selected.empty() ? -1 : selected.front();
}

void DirectoryListView::captionChanged(const QString& caption) {
    if (captionShown)
        captionShown(caption);
}

// The hook acts first; measuring comes after it because full-path mode is worked out from the list
// position.
void DirectoryListView::applyPosition(int position, bool relayout) {
    if (m_hooks.applyPosition)
        m_hooks.applyPosition(position, relayout);
    measure();
    viewport()->update();
}

void DirectoryListView::sizeChanged() {
    if (m_hooks.relayout)
        m_hooks.relayout();
}

bool DirectoryListView::dropDownOpen() const {
    // Returns false when the main window set no hook.
    return m_hooks.dropDownOpen && m_hooks.dropDownOpen();
}

void DirectoryListView::setDropDownOpen(bool open) {
    if (m_hooks.setDropDownOpen)
        m_hooks.setDropDownOpen(open);
}

void DirectoryListView::focusList() {
    setFocus(Qt::ShortcutFocusReason);
}

bool DirectoryListView::leaveWelcomeView() {
    return m_hooks.leaveWelcomeView && m_hooks.leaveWelcomeView();
}

// Only at position 0 is there a drop-down that can be closed.
void DirectoryListView::closeDropDown() {
    if (m_app.directoryList.position == 0 && dropDownOpen())
        setDropDownOpen(false);
}

// Enter jumps to the chosen folder. Escape, at position 0 only, closes the drop-down and moves the
// selection back to the caret's folder. Tab without Alt hands focus to the playlist. Navigation
// keys go to listKey; every other key is ignored and passes to the parent.
void DirectoryListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closeDropDown();
        JumpToDirectory(m_app);
        event->accept();
        return;
    case Qt::Key_Escape:
        if (m_app.directoryList.position == 0) {
            closeDropDown();
            FollowCaretFolder(m_app, true, false);
        }
        event->accept();
        return;
    case Qt::Key_Tab:
        if ((mods & Qt::AltModifier) == 0 && m_hooks.focusPlaylist) {
            m_hooks.focusPlaylist();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The selection moves; the playlist follows on Enter or a click.
        if (listKey(event->key(), Qt::NoModifier)) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

void DirectoryListView::mousePressEvent(QMouseEvent* event) {
    // The flag records that the press began in this list. A release that arrives without such a
    // press does not jump.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        m_pressed = true;
    OwnerListBox::mousePressEvent(event);
}

void DirectoryListView::mouseReleaseEvent(QMouseEvent* event) {
    OwnerListBox::mouseReleaseEvent(event);
    // Reads the flag and resets it in one step, so each press counts for only one release.
    const bool pressed = std::exchange(m_pressed, false);
    closeDropDown();
    // A left release whose press began here jumps to the folder. When the list is docked (position
    // not 0), a plain click also moves focus to the playlist, while Shift or Ctrl keeps focus in
    // the list. Any other release makes the selection follow the caret's folder.
    if (event->button() == Qt::LeftButton && pressed) {
        JumpToDirectory(m_app);
        const bool docked = m_app.directoryList.position != 0;
        if (docked && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0 &&
            m_hooks.focusPlaylist)
            m_hooks.focusPlaylist();
    } else {
        FollowCaretFolder(m_app, true, false);
    }
}

void DirectoryListView::focusOutEvent(QFocusEvent* event) {
    OwnerListBox::focusOutEvent(event);
    // Losing focus closes an open drop-down.
    closeDropDown();
}

DirectoryHeader::DirectoryHeader(const DirectoryListView& list, QWidget* parent)
    : QWidget(parent), m_list(list) {
    setObjectName(QStringLiteral("directoryHeader"));
    setAutoFillBackground(false);
}

void DirectoryHeader::setCaption(const QString& caption) {
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void DirectoryHeader::setPressed(bool pressed) {
    m_pressed = pressed;
    update();
}

void DirectoryHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    // The button's width comes from the style's scroll-bar width.
    const int button = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int margin = m_list.margin();
    // The icon is never taller than the header.
    const int icon = std::min(m_list.iconSize(), height());
    int x = margin;
    if (!m_list.folderIcon().isNull()) {
        m_list.folderIcon().paint(&p, QRect(x, (height() - icon) / 2, icon, icon));
        x += icon + margin;
    }
    // The text box leaves room for the button and a margin; a caption that is too long is
    // shortened in the middle.
    const QRect textBox(x, 0, std::max(0, width() - button - x - margin), height());
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(m_caption, Qt::ElideMiddle, textBox.width()));

    // The drop-down button, drawn pressed while the list is open.
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = QRect(width() - button, 0, button, height());
    option.state |= m_pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = option.rect.adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void DirectoryHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Fires only when the release lands inside the header, so dragging off the header before
    // letting go does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
        clicked();
}

} // namespace tarnel
