#pragma once

#include "refresh/directory_list.h"
#include "ui/lists/owner_list_box.h"
#include "ui/ui_fonts.h"

#include <QIcon>
#include <QWidget>
#include <functional>

namespace tarnel {

class Application;

// The folder rows of the playlist, one per entry, as an indented tree or as full paths, drawn from the
// playlist's rows. Enter or a click moves the playlist to the chosen folder.
class DirectoryListView final : public OwnerListBox, public DirectoryListPort {
    Q_OBJECT
public:
    // What the main window does for the list.
    struct Hooks {
        std::function<void(int position, bool relayout)> applyPosition;
        std::function<void()> relayout;
        std::function<bool()> dropDownOpen;
        std::function<void(bool open)> setDropDownOpen;
        std::function<void()> focusPlaylist;
        std::function<bool()> leaveWelcomeView;
    };

    DirectoryListView(Application& app, Hooks hooks, QWidget* parent);
    ~DirectoryListView() override;

    void setFonts(const UiFonts& fonts);
    bool fullPathsShown() const;
    // The folder icon at the list's size; null without an icon theme.
    const QIcon& folderIcon() const { return m_folderIcon; }
    int iconSize() const { return m_iconSize; }
    int margin() const { return m_margin; }

    // DirectoryListPort
    void entriesRebuilt(int count, bool enabled) override;
    void selectEntry(int entry) override;
    int selectedEntry() const override;
    void captionChanged(const QString& caption) override;
    void applyPosition(int position, bool relayout) override;
    void sizeChanged() override;
    bool dropDownOpen() const override;
    void setDropDownOpen(bool open) override;
    void focusList() override;
    bool leaveWelcomeView() override;

    // The header above the playlist shows the caption; it is told here.
    std::function<void(const QString&)> captionShown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintRow(QPainter& p, const RowInfo& info);
    void closeDropDown();
    void measure();

    Application& m_app;
    Hooks m_hooks;
    QFont m_font;
    QIcon m_folderIcon;
    int m_iconSize = 16;
    int m_margin = 4;
    bool m_pressed = false;
};

// The one-line header of the drop-down list: the caret's folder and a button that opens the list.
class DirectoryHeader final : public QWidget {
    Q_OBJECT
public:
    DirectoryHeader(const DirectoryListView& list, QWidget* parent);
    void setCaption(const QString& caption);
    QString caption() const { return m_caption; }
    void setPressed(bool pressed);
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const DirectoryListView& m_list;
    QString m_caption;
    bool m_pressed = false;
};

} // namespace tarnel
