#pragma once

#include "app/dropped_files.h"
#include "ui/art/artwork.h"
#include "ui/menus/menu_set.h"
#include "ui/ui_fonts.h"
#include "ui_model/ports.h"
#include "ui_model/wheel_volume.h"

#include <QMainWindow>
#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProgressBar;

class QScreen;

namespace tarnel {

class Application;
class BottomPanel;
class DirectoryHeader;
class DirectoryListView;
class HistoryView;
class PlaylistView;
class PlainPanel;
class PlayerTooltips;
class SplitterBar;

// What the main window asks of the rest of the program.
struct MainWindowHooks {
    // Runs an action slot (menus, buttons, welcome rows: from the user).
    std::function<bool(int slot, bool fromUser)> executeAction;
    // Applies and remembers a volume 0..255.
    std::function<void(int volume)> setVolume;
    // The window's close box: the quit action.
    std::function<void()> requestQuit;
    // Menu items the menus handle themselves: abort reading (419), refresh one drive (its position 1..26),
    // a run-time list entry.
    std::function<void()> abortReading;
    std::function<void(int position)> refreshDrive;
    std::function<void(MenuList list, int position)> listEntry;
    // The window was minimised (it may go on into the tray).
    std::function<void()> minimised;
    // Views 1..3 come from their own parts; without a factory they are blank panels.
    std::function<QWidget*(int view, QWidget* parent)> createView;
};

// The player's main window: menus, the client area laid out by hand (views, directory list, previously
// played songs, bottom panel), placement on the screen and the window's own input.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kViews = 5;
    static constexpr int kSplitterSize = 4;

    MainWindow(Application& app, MainWindowHooks hooks);
    ~MainWindow() override;

    MenuSet& menus() { return *m_menus; }
    BottomPanel& bottomPanel() { return *m_bottom; }
    PlayerTooltips& tooltips() { return *m_tips; }
    PlaylistView& playlistView() { return *m_playlist; }
    HistoryView& historyView() { return *m_previous; }
    // The drop menu at the pointer: the chosen command 1900..1904, 0 for none.
    int askDropCommand();
    // The quick-find results' context menu; its commands act on the playlist's selection.
    void popupResultsMenu(QPoint globalPos);
    const UiFonts& fonts() const { return m_fonts; }

    void SetView(int view);
    // A view with its own menu bar (the Timers view): its menus and the "x" in the bar's corner.
    void showViewMenus(const QList<QMenu*>& menus, QWidget* closeButton);
    int view() const { return m_view; }
    void Relayout(bool fromSize = false);
    // Fits the stored rectangle to its monitor and applies it without activating the window.
    void PlaceWindow();
    // Stores the frame rectangle unless the window is minimised or maximised.
    void TrackWindowRect();
    void ComputeFonts();

    // Directory list position in effect: 0 drop-down, 1 on top, 2 on the left.
    void setDirectoryListPosition(int position);
    int directoryListPosition() const { return m_dirPosition; }
    void setPreviousSongsVisible(bool on);
    void showDropDownList();
    void closeDropDownList();

    void setStatusText(const QString& text);
    // The window icon of the player state; the analyzer follows the state.
    void showPlayerState(PlayerState state);
    // Starts or stops the analyzer as the spectrum setting, the sound system and the window allow.
    void applySpectrum();
    // Draws the artwork again (colours or screen scale changed).
    void renderPictures();

    // The close box and the window manager's close ask for the quit action instead of closing.
    // While a handler of this window runs, destroying it must wait.
    bool inHandler() const { return m_handlerDepth > 0; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void followScreen(QScreen* screen);
    void menuCommand(int code);
    void listEntry(MenuList list, int position);
    bool runAction(int slot);
    void runWelcomeRow(int row);
    void wheelVolume(int delta);
    void popupPlaylistMenu(QPoint globalPos);

    Application& m_app;
    MainWindowHooks m_hooks;
    UiFonts m_fonts;
    std::unique_ptr<MenuSet> m_menus;
    QWidget* m_client = nullptr;
    BottomPanel* m_bottom = nullptr;
    std::unique_ptr<PlayerTooltips> m_tips;
    QWidget* m_view0 = nullptr;
    DirectoryHeader* m_dirHeader = nullptr;
    DirectoryListView* m_dirList = nullptr;
    PlaylistView* m_playlist = nullptr;
    QProgressBar* m_progress = nullptr;
    SplitterBar* m_splitterVrt = nullptr; // under the list docked on top
    SplitterBar* m_splitterHrz = nullptr; // right of the list docked on the left
    SplitterBar* m_movingVrt = nullptr;
    SplitterBar* m_movingHrz = nullptr;
    HistoryView* m_previous = nullptr;
    QWidget* m_artwork = nullptr;
    QWidget* m_viewWidget = nullptr; // views 1..4
    int m_view = 0;
    PlayerState m_state = PlayerState::Starting;
    StateIcons m_stateIcons;
    int m_dirPosition = 0;
    bool m_dropDownOpen = false;
    bool m_screenWatched = false;
    std::vector<QMetaObject::Connection> m_screenConnections;
    WheelVolume m_wheel;
    int m_handlerDepth = 0;
    // A drop waits here for the main loop; a newer drop replaces it.
};

} // namespace tarnel
