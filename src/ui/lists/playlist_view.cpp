/*
 * Draws and drives the main window's playlist on top of OwnerListBox. The list box keeps only a
 * row count and selection bytes, while paintRow reads each title, depth and folder flag from
 * m_app.playlist.rows as the row is drawn. The playlist model calls the PlaylistViewPort methods,
 * and the view mirrors those changes into the list box, building long appends in steps that let
 * the window paint. Keys, the wheel, held presses and right-button releases are handled here
 * before the base class: folder navigation, copying and pasting file paths, dragging rows out as
 * file URLs, and the context menu. Outside effects go through the Hooks callbacks, and each one is
 * checked for being set before it is called.
 */
#include "ui/lists/playlist_view.h"

#include "app/application.h"
#include "app/dropped_files.h"
#include "base/utf8_text.h"
#include "refresh/auto_refresh_list.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace tarnel {

namespace {

// Rows are built in steps of this many; between steps a long build lets the window paint.
constexpr int kRowsPerStep = 128;
// During a long build the window paints at most once per kRedrawEveryMs, and each pause pumps
// messages for kRedrawForMs.
constexpr int kRedrawEveryMs = 200;
constexpr int kRedrawForMs = 25;
// Movement keys end the delete key's wait.
constexpr int kMovementKeys[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                                 Qt::Key_End,    Qt::Key_Up,       Qt::Key_Down};
// The play-item-by-double-click action.
constexpr int kDefaultPlaySlot = 143;

// Files as file managers pass them on: as URLs, and their paths as text.
std::unique_ptr<QMimeData> FileMimeData(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The caller takes ownership through release(); both the clipboard and QDrag take the raw
    // pointer.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setText(paths.join(u'\n'));
    return data;
}

} // namespace

PlaylistView::PlaylistView(Application& app, const UiFonts& fonts, Hooks hooks, QWidget* parent)
    : OwnerListBox(SelectionMode::Extended, parent), m_app(app), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("playlist"));
    // The cap of 1 << 20 (1,048,576) rows bounds the up-front selection-byte allocation, however
    // large the playlist's capacity is.
    reserve(std::min(app.playlist.capacity(), 1 << 20));
    setRowPainter([this](QPainter& p, const RowInfo& info) { paintRow(p, info); });
    setFonts(fonts);
    // The double-clicked row is ignored, because the play action works on the playlist through
    // runAction and is rate-limited in defaultPlayAction.
    connect(this, &OwnerListBox::dblClk, this, [this](int) { defaultPlayAction(); });
}

PlaylistView::~PlaylistView() = default;

void PlaylistView::setFonts(const UiFonts& fonts) {
    m_nodeFont = fonts.bold;
    m_songFont = fonts.base;
    // The song font is the bold weight lightened by 300, but never below 100; for example, Bold
    // (700) becomes 400.
    m_songFont.setWeight(
        static_cast<QFont::Weight>(std::max(100, static_cast<int>(fonts.bold.weight()) - 300)));
    m_currentFont = fonts.bold;
    setFont(m_nodeFont);
    // Rows are at least 17 pixels high and grow with the folder font. Icons are square at that
    // height, and each depth step indents by icon width plus margin, so 17 gives an indent of 21.
    const int rowHeight = std::max(17, QFontMetrics(m_nodeFont).height());
    setRowHeight(rowHeight);
    m_iconSize = QSize(rowHeight, rowHeight);
    m_margin = 4;
    m_indent = m_iconSize.width() + m_margin;
    QStyle* st = style();
    const QIcon node = QIcon::fromTheme(QStringLiteral("folder"), st->standardIcon(QStyle::SP_DirIcon));
    const QIcon song =
        QIcon::fromTheme(QStringLiteral("audio-x-generic"), st->standardIcon(QStyle::SP_FileIcon));
    setIcons(node.pixmap(m_iconSize, devicePixelRatioF()), song.pixmap(m_iconSize, devicePixelRatioF()));
    // Measured again as the rows are painted in the new fonts.
    m_widest = 0;
    // With no title measured yet, the extent covers only the indent and both margins;
    // notePaintedWidth widens it as rows are painted.
    setHorizontalExtent(m_indent + 2 * m_margin);
    viewport()->update();
}

void PlaylistView::setIcons(const QPixmap& node, const QPixmap& song) {
    // Without the song icon neither is drawn: folders show ">" instead.
    m_songIcon = song;
    m_nodeIcon = song.isNull() ? QPixmap() : node;
    viewport()->update();
}

int PlaylistView::iconX(int row) const {
    // With a margin of 4 and an indent of 21, a row at depth 2 puts its icon at 46 and its title
    // at 67, one indent further.
    return m_margin + m_indent * m_app.playlist.rows.depth(row);
}

int PlaylistView::textX(int row) const {
    return m_margin + m_indent * (m_app.playlist.rows.depth(row) + 1);
}

int PlaylistView::titleWidth(int row) const {
    const bool node = m_app.playlist.rows.isNode(row);
    return QFontMetrics(node ? m_nodeFont : m_songFont).horizontalAdvance(m_app.playlist.rows.title(row));
}

void PlaylistView::notePaintedWidth(int row, int width) {
    // The stored width includes the row's indent, so deep folders need a wider extent for the same
    // title.
    const int widest = width + m_app.playlist.rows.depth(row) * m_indent;
    if (widest <= m_widest)
        return;
    m_widest = widest;
    // Only one call is queued at a time. Any later growth before it runs is still applied, because
    // the lambda reads m_widest when it runs.
    if (m_extentQueued)
        return;
    // Not while painting: the scroll bar's new range repaints the list.
    m_extentQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_extentQueued = false;
            setHorizontalExtent(m_indent + 2 * m_margin + m_widest);
        },
        Qt::QueuedConnection);
}

void PlaylistView::rowsAppended(int /*first*/, int n) {
    if (n <= 0)
        return;
    // Settings modes 1 and 2 lock painting for the whole build. Mode 2 also never pauses to paint,
    // while the other modes pause without a lock.
    const int mode = m_app.settings.PlaylistUpdateInterval;
    const bool locked = mode == 1 || mode == 2;
    if (locked)
        setRedraw(false);
    std::int64_t lastRedraw = m_app.clock.steadyMs();
    // For example, n = 1000 is added as seven steps of 128 and a last step of 104. A pause happens
    // only between steps, and only after at least 200 ms since the last pause.
    for (int done = 0; done < n; done += kRowsPerStep) {
        const int step = std::min(kRowsPerStep, n - done);
        appendRows(step);
        // The last step needs no pause, because the extent update and unlock below show the
        // finished list.
        if (mode == 2 || done + step >= n)
            continue;
        const std::int64_t now = m_app.clock.steadyMs();
        if (now - lastRedraw < kRedrawEveryMs)
            continue;
        // A long build shows what it has so far: at once, or now and then.
        if (locked)
            setRedraw(true);
        m_app.pump.pumpMessagesFor(kRedrawForMs);
        if (locked)
            setRedraw(false);
        lastRedraw = m_app.clock.steadyMs();
    }
    // The extent is set once after the whole build rather than per step.
    setHorizontalExtent(m_indent + 2 * m_margin + m_widest);
    if (locked)
        setRedraw(true);
}

void PlaylistView::rowsRemoved(std::span<const int> rows) {
    // m_widest is not reduced here, so the extent stays at the widest title seen so far.
    removeRows(rows);
}

void PlaylistView::cleared() {
    clear();
    m_widest = 0;
    // Both the extent and the widest width start from zero again; painting rebuilds them.
    setHorizontalExtent(0);
}

void PlaylistView::directoryStructureChanged() {
    if (m_hooks.folderStructureChanged)
        m_hooks.folderStructureChanged();
}

void PlaylistView::showReadingProgress(bool on) {
    if (m_hooks.showProgress)
        m_hooks.showProgress(on);
}

void PlaylistView::setReadingProgress(int value) {
    if (m_hooks.progress)
        m_hooks.progress(value);
}

void PlaylistView::invertSelection() {
    OwnerListBox::invertSelection();
}

void PlaylistView::SelectRow(int row, bool add, bool keepDirectoryList) {
    // Nothing happens while auto-refresh is reading, so the rows it is still building are not
    // selected.
    if (row < 0 || row >= count() || m_app.autoRefresh.reading)
        return;
    if (!add)
        clearSelection();
    const int top = topIndex();
    const int v = visibleRows();
    // For example, with 40 visible rows and top 100: row 150 is out of sight, so top becomes 130;
    // row 103 is within the top eighth (below 105), so top becomes 98; row 138 is past 135, so top
    // becomes 103.
    if (row < top || row >= top + v)
        setTopIndex(row - v / 2);
    else if (row < top + v / 8)
        setTopIndex(row - v / 8);
    else if (row > top + 7 * v / 8)
        setTopIndex(row - 7 * v / 8);
    // Caret and anchor both move to the row so a later Shift+click or Shift+movement extends from
    // it. Callers that act for the user emit selChange themselves afterwards.
    OwnerListBox::setCaretIndex(row);
    setAnchor(row);
    setSel(row, true);
    if (m_hooks.caretMoved)
        m_hooks.caretMoved(keepDirectoryList);
}

void PlaylistView::paintRow(QPainter& p, const RowInfo& info) {
    const Playlist& pl = m_app.playlist;
    const QPalette& pal = palette();
    // The background is filled before the bounds check, so a row the list holds beyond the
    // playlist's count paints as empty.
    p.fillRect(info.rect, pal.color(info.selected ? QPalette::Highlight : QPalette::Base));
    if (info.row >= pl.count())
        return;
    const QColor text = pal.color(info.selected ? QPalette::HighlightedText : QPalette::Text);
    const PlaylistRows& rows = pl.rows;
    const bool node = rows.isNode(info.row);
    // A song is drawn as current only if it sits at curItem and its UTF-8 path equals the current
    // song's path, so another song that lands on curItem is not drawn bold.
    const bool current = !node && info.row == pl.curItem && !pl.currentSongPath.isEmpty() &&
                         rows.pathUtf8(info.row) == std::string_view(ToUtf8(pl.currentSongPath));
    p.setFont(node ? m_nodeFont : current ? m_currentFont : m_songFont);
    p.setPen(text);
    const int x = info.rect.left() + textX(info.row);
    const int iconLeft = info.rect.left() + iconX(info.row);
    const QFontMetrics metrics(p.font());
    const QString title = rows.title(info.row);
    const int width = metrics.horizontalAdvance(title);
    // The width is noted even when the title is clipped, so the extent can grow to reveal it.
    notePaintedWidth(info.row, width);
    if (x < info.rect.right()) {
        // This centres the text's ascent over descent in the row; for example, height 17, ascent
        // 13 and descent 3 give top + 13.
        const int baseline =
            info.rect.top() + (info.rect.height() + metrics.ascent() - metrics.descent()) / 2;
        p.drawText(x, baseline, title);
        if (node)
            p.drawLine(x - 1 - m_margin, baseline + 1, x + width + m_margin, baseline + 1);
    }
    const QRect iconBox(iconLeft, info.rect.top() + (info.rect.height() - m_iconSize.height()) / 2,
                        m_iconSize.width(), m_iconSize.height());
    if (iconsAvailable()) {
        p.drawPixmap(iconBox, node ? m_nodeIcon : m_songIcon);
    } else if (node) {
        p.setFont(m_nodeFont);
        // Without icons, only folder rows get a marker: ">" right-aligned in the icon box.
        p.drawText(iconBox, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral(">"));
    }
    // The queued next song carries a mark after its title.
    if (!node && pl.next.queued() && info.row == pl.next.row) {
        // The triangle is a third of the row height, at least 4 pixels (17 gives 5), points right,
        // and starts one margin after the title.
        const int h = std::max(4, info.rect.height() / 3);
        const int left = x + width + m_margin;
        const int mid = info.rect.center().y();
        QPolygon mark;
        mark << QPoint(left, mid - h / 2) << QPoint(left + h, mid) << QPoint(left, mid + h / 2);
        p.setBrush(text);
        p.setPen(Qt::NoPen);
        p.drawPolygon(mark);
    }
}

bool PlaylistView::readingOrBusy() {
    // True while the shell is busy or either reading flag is set. Drags and the context menu are
    // refused then.
    return m_app.shell.busy || m_app.autoRefresh.reading || m_app.playlist.autoRefresh().readingRunning();
}

void PlaylistView::defaultPlayAction() {
    const std::int64_t now = m_app.clock.steadyMs();
    // A second action within kDefaultActionGapMs of the first is dropped, for example Enter
    // auto-repeat. A value of -1 means no action has run yet.
    if (m_lastDefaultAction >= 0 && now - m_lastDefaultAction < kDefaultActionGapMs)
        return;
    m_lastDefaultAction = now;
    if (m_hooks.runAction)
        m_hooks.runAction(kDefaultPlaySlot);
}

int PlaylistView::folderLevel(int row) const {
    const PlaylistRows& rows = m_app.playlist.rows;
    // A song's level is its depth minus one, so a song at depth 2 belongs to folder level 1.
    return rows.isNode(row) ? rows.depth(row) : rows.depth(row) - 1;
}

int PlaylistView::groupNode(int row) const {
    const PlaylistRows& rows = m_app.playlist.rows;
    // Walks up to the nearest folder row at or above `row`. It stops at row 0 even if that row is
    // a song.
    while (row > 0 && !rows.isNode(row))
        --row;
    return row;
}

void PlaylistView::folderUp() {
    const int caret = caretIndex();
    const PlaylistRows& rows = m_app.playlist.rows;
    if (caret < 0 || caret >= rows.count())
        return;
    // For example, a caret on a song at depth 3 (level 2) looks for the nearest folder row above
    // it at depth 1. At level 0 there is no parent to go to.
    const int wanted = folderLevel(caret) - 1;
    if (wanted < 0)
        return;
    for (int r = caret - 1; r >= 0; --r) {
        if (rows.isNode(r) && rows.depth(r) == wanted) {
            SelectRow(r, false, false);
            emit selChange();
            return;
        }
    }
}

void PlaylistView::nextFolder(bool backwards, bool sameLevel) {
    const int caret = caretIndex();
    const PlaylistRows& rows = m_app.playlist.rows;
    const int n = rows.count();
    if (caret < 0 || caret >= n)
        return;
    // A folder row that only heads deeper folder rows is passed over: it holds no songs to go to.
    auto headsSongs = [&](int r) {
        return !(r + 1 < n && rows.isNode(r + 1) && rows.depth(r + 1) > rows.depth(r));
    };
    const int level = folderLevel(caret);
    const int step = backwards ? -1 : 1;
    // Going backwards starts above the caret's own folder row, so the folder it is in, or on, is
    // skipped.
    int r = backwards ? groupNode(caret) - 1 : caret + 1;
    for (; r >= 0 && r < n; r += step) {
        if (!rows.isNode(r))
            continue;
        if (sameLevel) {
            if (rows.depth(r) < level)
                return; // the parent folder ends here
            if (rows.depth(r) == level)
                break;
        } else if (headsSongs(r)) {
            break;
        }
    }
    // Running off either end means there is no such folder, and nothing changes.
    if (r < 0 || r >= n)
        return;
    SelectRow(r, false, false);
    emit selChange();
}

bool PlaylistView::event(QEvent* e) {
    // Tab moves between folders here, before the window's focus chain sees it.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & Qt::AltModifier) == 0) {
            // Backtab or Shift goes backwards, and Ctrl keeps to the caret's folder level.
            const bool backwards =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
            nextFolder(backwards, (key->modifiers() & Qt::ControlModifier) != 0);
            key->accept();
            return true;
        }
    }
    return OwnerListBox::event(e);
}

void PlaylistView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::AltModifier) != 0) {
        // Alt combinations are ignored so the window receives them.
        event->ignore();
        return;
    }
    // The desktop's keys, unless the settings bound them to an action (then they never arrive here).
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteFiles();
        event->accept();
        return;
    }
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        defaultPlayAction();
        event->accept();
        return;
    case Qt::Key_Backspace:
        folderUp();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (!m_app.shell.kiosk)
            m_app.playlist.abortReading = true;
        event->accept();
        return;
    case Qt::Key_Menu:
        event->accept(); // the menu opens when the key goes up
        return;
    default:
        break;
    }
    if (std::find(std::begin(kMovementKeys), std::end(kMovementKeys), key) != std::end(kMovementKeys))
        m_app.playlist.deleteLock.clear();
    OwnerListBox::keyPressEvent(event);
}

void PlaylistView::pageKey(bool down) {
    // A synthesized key without modifiers, so it also ends the delete key's wait and moves as
    // PageUp/PageDown would.
    QKeyEvent key(QEvent::KeyPress, down ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
    keyPressEvent(&key);
}

void PlaylistView::copySelection() {
    const QStringList paths = SelectedPaths(m_app, false);
    // With nothing selected, the clipboard keeps its old contents.
    if (paths.isEmpty())
        return;
    QGuiApplication::clipboard()->setMimeData(FileMimeData(paths).release());
}

void PlaylistView::pasteFiles() {
    if (!m_app.shell.acceptDrops || m_app.shell.kiosk)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return;
    DroppedFiles drop;
    // URLs take precedence over text, and only non-empty local file paths are kept.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                drop.names.append(url.toLocalFile());
    } else {
        // Plain text: one absolute path per line.
        const QString text = data->text();
        for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
            const QString path = line.trimmed().toString();
            // For example, "  /music/a.flac \n\nrel/b" yields just "/music/a.flac": lines are
            // trimmed, empty lines skipped, and relative paths dropped.
            if (path.startsWith(u'/'))
                drop.names.append(path);
        }
    }
    if (!drop.names.isEmpty())
        PostDroppedFiles(m_app, std::move(drop));
}

void PlaylistView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Menu && !event->isAutoRepeat() &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0 && !readingOrBusy()) {
        const int caret = caretIndex();
        if (caret >= 0 && m_hooks.contextMenu) {
            const QRect r = rowRect(caret);
            m_hooks.contextMenu(
                viewport()->mapToGlobal(QPoint(std::max(0, r.left() + textX(caret)), r.bottom())));
        }
        event->accept();
        return;
    }
    OwnerListBox::keyReleaseEvent(event);
    // Every other key release also tells the directory list to follow the caret.
    if (m_hooks.caretMoved)
        m_hooks.caretMoved(false);
}

void PlaylistView::wheelEvent(QWheelEvent* event) {
    // Shift or Ctrl with the wheel is the window's volume.
    if ((event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0) {
        event->ignore();
        return;
    }
    OwnerListBox::wheelEvent(event);
}

bool PlaylistView::holdPress(int row, QPoint viewportPos, Qt::MouseButton) {
    if (!m_app.shell.switches.dragOutAllowed || readingOrBusy() || row >= m_app.playlist.count())
        return false;
    // Only over the icon or the title, where the user grabs the row.
    const int x = viewportPos.x() + horizontalScrollBar()->value();
    // The point is moved into content coordinates. At depth 0 with margin 4, indent 21 and a
    // 100-pixel title, x in [4, 125) grabs the row.
    return x >= iconX(row) && x < textX(row) + titleWidth(row);
}

void PlaylistView::startDrag(int) {
    // Holding Ctrl when the drag starts limits it to songs.
    const bool songsOnly = (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
    const QStringList paths = CollectDragPaths(m_app, songsOnly);
    if (paths.isEmpty())
        return;
    // drag->exec blocks until the drop ends, and setAutoDoing brackets that whole time.
    auto* data = FileMimeData(paths).release();
    m_app.setAutoDoing(true);
    // Our own rows must not come back as a drop onto ourselves.
    const bool accepting = m_app.shell.acceptDrops;
    m_app.shell.acceptDrops = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    // The earlier drop setting is restored, except that kiosk mode leaves drops off.
    m_app.shell.acceptDrops = accepting && !m_app.shell.kiosk;
    m_app.setAutoDoing(false);
}

void PlaylistView::contextMenuRelease(int row, QPoint globalPos) {
    // A release below the last row (-1) opens no menu.
    if (row < 0 || readingOrBusy())
        return;
    // Clicking an unselected row makes it the sole selection so the menu acts on it. A selected
    // row keeps the whole selection.
    if (!isSelected(row)) {
        SelectRow(row, false, false);
        emit selChange();
    }
    if (m_hooks.contextMenu)
        m_hooks.contextMenu(globalPos);
}

} // namespace tarnel
