#pragma once

#include "playlist/playlist_ports.h"
#include "ui/lists/owner_list_box.h"
#include "ui/ui_fonts.h"

#include <QFont>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tarnel {

class Application;

// The playlist in the main window: one row per playlist row, drawn as an indented tree (folder rows bold
// and underlined with a folder icon, songs with a note icon, the current song bold, the queued next song
// marked). It is the model's view port: the playlist tells it every change.
class PlaylistView final : public OwnerListBox, public PlaylistViewPort {
    Q_OBJECT
public:
    struct Hooks {
        // Runs an action slot as the user's.
        std::function<void(int slot)> runAction;
        // The playlist menu at a screen position.
        std::function<void(QPoint globalPos)> contextMenu;
        // The reading progress bar: shown or hidden, and its value 0..65535.
        std::function<void(bool on)> showProgress;
        std::function<void(int value)> progress;
        // The folder rows changed (the directory list rebuilds from them).
        std::function<void()> folderStructureChanged;
        // The caret moved (the directory list follows it unless told to keep its selection).
        std::function<void(bool keepDirectoryList)> caretMoved;
    };

    // Waits this long after a default play action before taking the next one.
    static constexpr int kDefaultActionGapMs = 200;

    PlaylistView(Application& app, const UiFonts& fonts, Hooks hooks, QWidget* parent);
    ~PlaylistView() override;

    void setFonts(const UiFonts& fonts);
    // Selects a row and scrolls it into view: in the middle when it was out of sight, to an eighth of the
    // height from the edge when it was close to one. `add` keeps the other rows selected.
    void SelectRow(int row, bool add, bool keepDirectoryList);

    int margin() const { return m_margin; }
    int indent() const { return m_indent; }
    // Where a row's icon and its title start (before the horizontal scroll).
    int iconX(int row) const;
    int textX(int row) const;
    // The width of a row's title in its font.
    int titleWidth(int row) const;
    bool iconsAvailable() const { return !m_songIcon.isNull(); }
    void setIcons(const QPixmap& node, const QPixmap& song);

    // PlaylistViewPort
    void rowsAppended(int first, int n) override;
    void rowsRemoved(std::span<const int> rows) override;
    void renumberFrom(int) override {}
    void cleared() override;
    int rowCount() const override { return count(); }
    int itemData(int row) const override { return row >= 0 && row < count() ? row : -1; }
    int caretIndex() const override { return OwnerListBox::caretIndex(); }
    void setCaretIndex(int row) override { OwnerListBox::setCaretIndex(row); }
    int selectedCount() const override { return selCount(); }
    void selectAndScroll(int row, bool keepOthers) override { SelectRow(row, keepOthers, false); }
    void scrollToRow(int row) override { ensureVisible(row); }
    void pageKey(bool down) override;
    void rowChanged(int row) override { updateRow(row); }
    void directoryStructureChanged() override;
    void showReadingProgress(bool on) override;
    void setReadingProgress(int value) override;

    std::vector<int> selectedRows() const override { return selItems(); }
    void invertSelection() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool holdPress(int row, QPoint viewportPos, Qt::MouseButton button) override;
    void startDrag(int row) override;
    void contextMenuRelease(int row, QPoint globalPos) override;

private:
    void paintRow(QPainter& p, const RowInfo& info);
    // A painted row's title width: the horizontal extent grows to the widest title seen so far.
    void notePaintedWidth(int row, int width);
    void defaultPlayAction();
    bool readingOrBusy();
    // Ctrl+C: the selected files and folders to the clipboard. Ctrl+V: the clipboard's files and folders
    // added at the end, like a drop.
    void copySelection();
    void pasteFiles();
    // The folder level of a row: a folder row's own depth, a song's folder's depth.
    int folderLevel(int row) const;
    int groupNode(int row) const;
    void folderUp();
    void nextFolder(bool backwards, bool sameLevel);

    Application& m_app;
    Hooks m_hooks;
    QFont m_nodeFont;
    QFont m_songFont;
    QFont m_currentFont;
    QPixmap m_nodeIcon;
    QPixmap m_songIcon;
    QSize m_iconSize;
    int m_margin = 4;
    int m_indent = 21;
    // The widest title plus its indent of the rows painted so far: measuring every row as it is built would
    // cost a second at a million rows, so rows are measured when they are first shown.
    int m_widest = 0;
    bool m_extentQueued = false;
    std::int64_t m_lastDefaultAction = -1;
};

} // namespace tarnel
