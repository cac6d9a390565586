/*
 * Builds the player's main window. Its client area holds the bottom panel, the view-0 area
 * (playlist, directory list and header, splitter bars, reading-progress bar), the history list and
 * any other view's widget. Menus, list hooks and transport buttons reach the application through
 * MainWindowHooks, mostly via runAction, and handlers that can start work raise m_handlerDepth
 * through HandlerScope. Relayout alone assigns geometry; it runs on client resizes seen by the
 * event filter, on state changes and after the directory list moves. The same filter, on the whole
 * application, turns Ctrl or Shift with the wheel into volume, and applySpectrum starts or stops
 * the analyzer as visibility or player state changes.
 */
#include "ui/main_window/main_window.h"

#include "app/application.h"
#include "app/led_timer.h"
#include "player/transport.h"
#include "refresh/directory_list_operations.h"
#include "refresh/drives.h"
#include "ui/art/artwork.h"
#include "ui/lists/directory_list_view.h"
#include "ui/lists/history_view.h"
#include "ui/lists/playlist_view.h"
#include "ui/main_window/bottom_panel.h"
#include "ui/main_window/player_tooltips.h"
#include "ui/main_window/song_display.h"
#include "ui/main_window/spectrum_panel.h"
#include "ui/main_window/splitter_bar.h"
#include "ui/main_window/tooltip_popup.h"
#include "ui/main_window/window_placement.h"
#include "ui/views/plain_panel.h"
#include "ui/views/welcome_panel.h"
#include "ui_model/menu_volume.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <array>

namespace tarnel {

namespace {

// The welcome rows run help, add directory, load playlist, auto-refresh setup and internet radio.
constexpr std::array<int, WelcomePanel::kRows> kWelcomeActions = {112, 2, 6, 92, 84};
// Below this the file-information box gives its room back to the playlist.
constexpr int kMinListHeight = 64;

// Counts the handlers of this window on the stack, so a shut-down they start does not delete the window
// under them.
class HandlerScope {
public:
    explicit HandlerScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~HandlerScope() { --m_depth; }
    // Copying is deleted because each copy would decrement the counter once more when it is
    // destroyed.
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    int& m_depth;
};

QWidget* BlankView(int view, QWidget* parent) {
    auto* w = new PlainPanel(QStringLiteral("view%1").arg(view), parent);
    // Strong focus lets SetView give focus to a blank view like any other.
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
}

} // namespace

MainWindow::MainWindow(Application& app, MainWindowHooks hooks) : m_app(app), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("TarnelPlayerWindow"));
    // Fonts come first, because the bottom panel takes its line height from them.
    m_fonts = tarnel::ComputeFonts(QApplication::font());

    MenuSet::Handlers handlers;
    handlers.executeAction = [this](int slot, bool fromUser) {
        HandlerScope scope(m_handlerDepth);
        // Without an executeAction hook, a menu action reports false.
        return m_hooks.executeAction ? m_hooks.executeAction(slot, fromUser) : false;
    };
    handlers.command = [this](int code) {
        HandlerScope scope(m_handlerDepth);
        menuCommand(code);
    };
    handlers.listEntry = [this](MenuList list, int position) {
        HandlerScope scope(m_handlerDepth);
        listEntry(list, position);
    };
    handlers.commandChanged = [this](int code) {
        // m_tips is created later in this constructor, so it may still be null here.
        if (m_tips)
            m_tips->commandChanged(code);
    };
    handlers.menuOpening = [this] {
        // Tooltips are hidden so that none stays over an opening menu; m_bottom is checked because
        // the menus are built before it.
        if (m_bottom != nullptr)
            m_bottom->tooltips().hide();
    };
    m_menus = std::make_unique<MenuSet>(app.commands, app.strings.language(), app.shell.kiosk, handlers);
    m_menus->attachBar(menuBar());

    // Children in creation order, which is also the tab order.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(m_client);
    // Resizes of the client area reach eventFilter, which lays everything out again.
    m_client->installEventFilter(this);

    m_bottom = new BottomPanel(
        app.strings, app.shell.kiosk, m_fonts.lineHeight, [this](int slot) { runAction(slot); }, m_client);
    m_bottom->songDisplay().setTitleFont(m_fonts.bold);
    m_bottom->positionBar().onSeek = [this](int x, int width) {
        HandlerScope scope(m_handlerDepth);
        TransportSeekToBar(m_app, x, 0, width);
    };
    m_bottom->spectrum().readLevels = [this](std::span<float> levels) {
        return m_app.sound.layer.spectrum(levels, m_app.player.currentHandle());
    };
    m_bottom->spectrum().onDoubleClick = [this] {
        if (m_app.shell.kiosk)
            return;
        // A double-click flips the value-2 bit of the Spectrum setting and switches the panel to
        // match; kiosk mode leaves it alone.
        m_app.settings.Spectrum ^= 2;
        m_bottom->spectrum().setAlternative((m_app.settings.Spectrum & 2) != 0);
    };
    m_bottom->spectrum().setAlternative((app.settings.Spectrum & 2) != 0);
    m_bottom->setRepeatMode(app.settings.RepeatMode);
    // No window icon exists yet, so this sets the Starting icon even if m_state already equals
    // Starting.
    showPlayerState(PlayerState::Starting);
    m_view0 = new QWidget(m_client);
    m_view0->setObjectName(QStringLiteral("view0"));
    m_splitterVrt = new SplitterBar(QStringLiteral("splitterVrt"), Qt::Horizontal, false, m_view0);
    m_splitterHrz = new SplitterBar(QStringLiteral("splitterHrz"), Qt::Vertical, false, m_view0);
    m_movingVrt = new SplitterBar(QStringLiteral("splitterVrtMoving"), Qt::Horizontal, true, m_view0);
    m_movingHrz = new SplitterBar(QStringLiteral("splitterHrzMoving"), Qt::Vertical, true, m_view0);
    // The bar under the header or the list docked on top: tenths of the height, or back into the header.
    m_splitterVrt->dragStarts = [this] { return m_dirPosition != 2; };
    m_splitterVrt->dragged = [this](QPoint pos, bool done) {
        const int headerBottom = m_fonts.rowHeight + 4;
        const int avail = std::max(1, m_view0->height() - 2 * kSplitterSize);
        // TopHeightForDrag gives tenths of avail, or -1, which draws the preview at the header's
        // bottom. For example, avail 400 and value 3 put the preview at y 120. The setting changes
        // only when the drag ends.
        const int value = TopHeightForDrag(pos.y(), headerBottom, avail);
        if (done) {
            m_movingVrt->hide();
            EndTopSplitterDrag(m_app, value);
            return;
        }
        m_movingVrt->setGeometry(0, value == -1 ? headerBottom : avail * value / 10, m_view0->width(),
                                 kSplitterSize);
        m_movingVrt->show();
        m_movingVrt->raise();
    };
    // The bar right of the list docked on the left: percent of the width.
    m_splitterHrz->dragStarts = [this] { return m_dirPosition == 2; };
    m_splitterHrz->dragged = [this](QPoint pos, bool done) {
        const int width = m_view0->width();
        // The preview sits at value percent of the width without the splitter: with a width minus
        // kSplitterSize of 600 and value 25, it is at x 150. Only the end of the drag reaches
        // EndLeftSplitterDrag.
        const int value = LeftWidthForDrag(pos.x(), width, kSplitterSize);
        if (done) {
            m_movingHrz->hide();
            EndLeftSplitterDrag(m_app, value);
            return;
        }
        m_movingHrz->setGeometry((width - kSplitterSize) * value / 100, 0, kSplitterSize, m_view0->height());
        m_movingHrz->show();
        m_movingHrz->raise();
    };
    PlaylistView::Hooks listHooks;
    listHooks.runAction = [this](int slot) { runAction(slot); };
    listHooks.contextMenu = [this](QPoint pos) { popupPlaylistMenu(pos); };
    listHooks.showProgress = [this](bool on) {
        // Each show or hide restarts at 0, and Relayout places the bar over the playlist's bottom
        // row.
        m_progress->setValue(0);
        m_progress->setVisible(on);
        Relayout();
    };
    listHooks.progress = [this](int value) { m_progress->setValue(value); };
    listHooks.folderStructureChanged = [this] { BuildDirectoryList(m_app); };
    listHooks.caretMoved = [this](bool keepDirectoryList) {
        FollowCaretFolder(m_app, false, keepDirectoryList);
    };
    m_playlist = new PlaylistView(app, m_fonts, std::move(listHooks), m_view0);
    // Selection changes follow the caret's folder too, without keeping the directory list.
    connect(m_playlist, &OwnerListBox::selChange, this, [this] { FollowCaretFolder(m_app, false, false); });
    DirectoryListView::Hooks dirHooks;
    // The second argument is not used here; the position is clamped and the drop-down closed.
    dirHooks.applyPosition = [this](int position, bool) { setDirectoryListPosition(position); };
    dirHooks.relayout = [this] { Relayout(); };
    dirHooks.dropDownOpen = [this] { return m_dropDownOpen; };
    dirHooks.setDropDownOpen = [this](bool open) {
        if (open)
            showDropDownList();
        else
            closeDropDownList();
    };
    dirHooks.focusPlaylist = [this] { m_playlist->setFocus(Qt::TabFocusReason); };
    dirHooks.leaveWelcomeView = [this] {
        // Only the welcome view (4) is left for view 0; true tells the caller that the view
        // changed.
        if (m_view != 4)
            return false;
        SetView(0);
        return true;
    };
    m_dirList = new DirectoryListView(app, std::move(dirHooks), m_view0);
    m_dirList->setFonts(m_fonts);
    // The history list sits on the client area rather than on view 0, so it can cover any view;
    // its callback hides it.
    m_previous = new HistoryView(
        app, [this] { setPreviousSongsVisible(false); }, m_client);
    m_previous->hide();
    m_artwork = new QWidget(m_view0);
    m_artwork->setObjectName(QStringLiteral("artwork"));
    m_artwork->hide();
    m_dirHeader = new DirectoryHeader(*m_dirList, m_view0);
    m_dirList->captionShown = [this](const QString& caption) { m_dirHeader->setCaption(caption); };
    // The header is created here, so the main window registers its tooltip element in the bottom
    // panel.
    m_bottom->tooltips().setElement(kTipDirectory, m_dirHeader);
    m_dirHeader->clicked = [this] {
        if (m_dropDownOpen)
            closeDropDownList();
        else
            showDropDownList();
    };
    m_progress = new QProgressBar(m_view0);
    m_progress->setObjectName(QStringLiteral("readingProgress"));
    m_progress->setRange(0, 65535);
    m_progress->setTextVisible(false);
    m_progress->hide();

    // The lists show the playlist and the history from here on, including what they hold already.
    app.playlist.connect(static_cast<PlaylistViewPort*>(m_playlist));
    app.playlist.connect(static_cast<PreviousSongsViewPort*>(m_previous));
    m_tips = std::make_unique<PlayerTooltips>(app, m_bottom->tooltips());
    app.playlist.connect(static_cast<NextSongDisplayPort*>(m_tips.get()));
    m_tips->refreshKeys();
    // Rows the playlist already holds are sent to the view as appended from index 0.
    if (app.playlist.count() > 0)
        m_playlist->rowsAppended(0, app.playlist.count());
    setAcceptDrops(true);

    // Before any playlist is read, the automatic position is the drop-down.
    m_dirPosition = DirectoryListPositionFor(app.settings.DirectoryListAlignment, 0);
    app.directoryList.position = m_dirPosition;
    UpdateDirectoryListCommands(app);

    // Ctrl or Shift with the wheel sets the volume anywhere in the window.
    qApp->installEventFilter(this);
    // The window starts disabled: no input reaches its widgets until setEnabled(true) is called on
    // it.
    setEnabled(false);
}

MainWindow::~MainWindow() {
    // The application filter and the three ports are cleared, so nothing calls into this window or
    // its views after it is gone.
    qApp->removeEventFilter(this);
    m_app.playlist.connect(static_cast<PlaylistViewPort*>(nullptr));
    m_app.playlist.connect(static_cast<PreviousSongsViewPort*>(nullptr));
    m_app.playlist.connect(static_cast<NextSongDisplayPort*>(nullptr));
}

void MainWindow::ComputeFonts() {
    m_fonts = tarnel::ComputeFonts(QApplication::font());
    // Each child is checked for null, so this works at any point of construction.
    if (m_playlist != nullptr)
        m_playlist->setFonts(m_fonts);
    if (m_dirList != nullptr) {
        m_dirList->setFonts(m_fonts);
        m_dirHeader->setFont(m_fonts.base);
    }
    // The pictures follow the screen's scale.
    if (m_bottom != nullptr) {
        m_bottom->songDisplay().setTitleFont(m_fonts.bold);
        renderPictures();
    }
    Relayout();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // While hidden, the window fails applySpectrum's visibility test, so the analyzer stops.
    applySpectrum();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    applySpectrum();
    QWindow* window = windowHandle();
    // The native window may not exist before the first show; m_screenWatched makes sure the screen
    // signal is connected once.
    if (window == nullptr || m_screenWatched)
        return;
    // Another monitor or another scale: fonts, row heights and the layout are measured again.
    m_screenWatched = true;
    connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
        followScreen(screen);
        ComputeFonts();
    });
    followScreen(window->screen());
}

void MainWindow::followScreen(QScreen* screen) {
    // Connections to the previous screen are dropped, so only the current screen's scale changes
    // recompute the fonts; a null screen leaves none.
    for (const QMetaObject::Connection& c : m_screenConnections)
        disconnect(c);
    m_screenConnections.clear();
    if (screen == nullptr)
        return;
    m_screenConnections.push_back(
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { ComputeFonts(); }));
    m_screenConnections.push_back(
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, [this] { ComputeFonts(); }));
}

bool MainWindow::runAction(int slot) {
    HandlerScope scope(m_handlerDepth);
    // Buttons, list rows and welcome rows count as user actions, so fromUser is true.
    return m_hooks.executeAction ? m_hooks.executeAction(slot, true) : false;
}

void MainWindow::menuCommand(int code) {
    // Volume menu codes end here; any other code gives a negative volume and falls through.
    if (const int volume = VolumeForMenuCode(code, m_app.settings.Volume); volume >= 0) {
        if (m_hooks.setVolume)
            m_hooks.setVolume(volume);
        return;
    }
    if (code == 419) {
        // Ignored in kiosk mode or when the hook is missing.
        if (!m_app.shell.kiosk && m_hooks.abortReading)
            m_hooks.abortReading();
    } else if (code == 420) {
        // From the welcome view, this first returns to view 0 so that the directory list can be
        // reached; from the other views it does nothing.
        if (m_view == 4)
            SetView(0);
        if (m_view == 0)
            GoToDirectoryList(m_app);
    } else if (code >= 970 && code <= 995) {
        // Codes 970 to 995 give drive indexes 0 to 25: 975 refreshes drive 5.
        RefreshDriveContent(m_app, code - 970);
    }
}

void MainWindow::listEntry(MenuList list, int position) {
    const LaunchSwitches& sw = m_app.shell.switches;
    // Entries of lists switched off at launch, and MIDI instruments in kiosk mode, are dropped
    // before reaching the hook.
    if ((list == MenuList::QuickPlaylists && sw.noPlaylistMenu) ||
        (list == MenuList::Presets && sw.noPresets) || (list == MenuList::Timers && sw.noTimer) ||
        (list == MenuList::MidiInstruments && m_app.shell.kiosk))
        return;
    if (m_hooks.listEntry)
        m_hooks.listEntry(list, position);
}

void MainWindow::runWelcomeRow(int row) {
    // Rows outside the welcome panel's range do nothing.
    if (row >= 0 && row < WelcomePanel::kRows)
        runAction(kWelcomeActions[static_cast<std::size_t>(row)]);
}

void MainWindow::SetView(int view) {
    // Out-of-range views and the current one are ignored, so selecting the same view again does
    // not rebuild it.
    if (view < 0 || view >= kViews || view == m_view)
        return;
    if (QWidget* corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
        menuBar()->setCornerWidget(nullptr, Qt::TopRightCorner);
        corner->hide();
        // The close button a view put in the menu bar's corner is removed, and it is deleted once
        // control returns to the event loop.
        corner->deleteLater();
    }
    if (m_viewWidget != nullptr) {
        // The previous view's widget is deleted at once; view 0 is never deleted, only shown or
        // hidden.
        delete m_viewWidget;
        m_viewWidget = nullptr;
    }
    m_view = view;
    m_view0->setVisible(view == 0);
    if (view == 4) {
        m_viewWidget = new WelcomePanel(
            m_app.strings, m_fonts.welcomeRowHeight, [this](int row) { runWelcomeRow(row); }, m_client);
    } else if (view != 0) {
        // Views other than 0 and 4 come from createView; a null result or a missing hook gives a
        // blank focusable panel.
        m_viewWidget = m_hooks.createView ? m_hooks.createView(view, m_client) : nullptr;
        if (m_viewWidget == nullptr)
            m_viewWidget = BlankView(view, m_client);
    }
    // Views 2 and 3 bring their own menu bars when they arrive; until then every view shows the player's.
    m_menus->attachBar(menuBar());
    Relayout();
    // Focus goes to the new view's widget, or to the playlist on view 0.
    if (m_viewWidget != nullptr) {
        m_viewWidget->show();
        m_viewWidget->setFocus();
    } else {
        m_playlist->setFocus();
    }
}

void MainWindow::showViewMenus(const QList<QMenu*>& menus, QWidget* closeButton) {
    QMenuBar* bar = menuBar();
    // The player's menus are cleared and replaced by the view's; SetView restores them through
    // attachBar.
    bar->clear();
    bar->setObjectName(QStringLiteral("menu2600"));
    for (QMenu* menu : menus)
        bar->addMenu(menu);
    if (closeButton != nullptr) {
        bar->setCornerWidget(closeButton, Qt::TopRightCorner);
        closeButton->show();
    }
}

void MainWindow::setDirectoryListPosition(int position) {
    // The positions are 0 for the drop-down, 1 for on top and 2 for the left, as Relayout reads
    // them. Any change closes the drop-down and hides the list; Relayout shows the list again for
    // the docked positions.
    m_dirPosition = std::clamp(position, 0, 2);
    m_dropDownOpen = false;
    m_dirHeader->setPressed(false);
    m_dirList->hide();
    Relayout();
}

void MainWindow::setPreviousSongsVisible(bool on) {
    // Nothing happens when the list is already in the requested state.
    if (on == !m_previous->isHidden())
        return;
    m_previous->setVisible(on);
    Relayout();
    if (on) {
        // The list overlaps the other children of the client area, so it is raised above them.
        m_previous->raise();
        m_previous->selectNewest();
        m_previous->setFocus();
    } else if (m_view == 0) {
        m_playlist->setFocus();
    }
}

void MainWindow::showDropDownList() {
    m_dropDownOpen = true;
    m_dirHeader->setPressed(true);
    // With m_dropDownOpen set, Relayout shows the list under the header; the list is then raised
    // over the playlist and focused.
    Relayout();
    m_dirList->raise();
    m_dirList->setFocus();
}

void MainWindow::closeDropDownList() {
    m_dropDownOpen = false;
    m_dirHeader->setPressed(false);
    // In the docked positions the list stays visible; only the drop-down form hides it.
    if (m_dirPosition == 0)
        m_dirList->hide();
}

void MainWindow::Relayout(bool) {
    // Nothing is placed while minimised; the state change back runs Relayout again.
    if (isMinimized())
        return;
    const int w = m_client->width();
    const int h = m_client->height();

    // With a line height of 16, the box needs 125 pixels plus 64 for the list, so it shows only
    // when the client is at least 189 high and file information is on.
    const bool withInfo = m_app.settings.GetFileInfos && h >= m_bottom->heightWithInfo() + kMinListHeight;
    const int bottomHeight = withInfo ? m_bottom->heightWithInfo() : m_bottom->heightWithoutInfo();
    m_bottom->setGeometry(0, std::max(0, h - bottomHeight), w, bottomHeight);
    m_bottom->layoutElements(withInfo);
    const int avail = std::max(0, h - bottomHeight);

    // The history list covers the lower two thirds of the free area: with avail 300, it starts at
    // y 100 and is 200 high.
    if (!m_previous->isHidden())
        m_previous->setGeometry(0, avail / 3, w, avail - avail / 3);

    if (m_viewWidget != nullptr)
        m_viewWidget->setGeometry(0, 0, w, avail);
    m_view0->setGeometry(0, 0, w, avail);
    // Other views fill the free area; the view-0 children keep their last places while hidden.
    if (m_view != 0)
        return;

    // Unused splitters are parked off-screen rather than hidden.
    const QRect outOfSight(-100, -100, 1, 1);
    switch (m_dirPosition) {
    case 1: { // on top: tenths of the height left after two splitters
        const int tenths = std::clamp(m_app.settings.DirectoryListTopHeight, 1, 8);
        // Tenths are clamped to 1..8: with 400 pixels left after the splitters and a setting of 3,
        // the list is 120 high.
        const int listHeight = std::max(0, avail - 2 * kSplitterSize) * tenths / 10;
        m_dirHeader->hide();
        m_dirList->show();
        m_dirList->setGeometry(0, 0, w, listHeight);
        m_splitterVrt->setGeometry(0, listHeight, w, kSplitterSize);
        m_splitterHrz->setGeometry(outOfSight);
        m_playlist->setGeometry(0, listHeight + kSplitterSize, w,
                                std::max(0, avail - listHeight - kSplitterSize));
        break;
    }
    case 2: { // on the left: percent of the width without the splitter
        const int percent = std::clamp(m_app.settings.DirectoryListLeftWidth, 20, 80);
        // The percent is clamped to 20..80: with 600 pixels left after the splitter and a setting
        // of 25, the list is 150 wide.
        const int listWidth = std::max(0, w - kSplitterSize) * percent / 100;
        m_dirHeader->hide();
        m_dirList->show();
        m_dirList->setGeometry(0, 0, listWidth, avail);
        m_splitterHrz->setGeometry(listWidth, 0, kSplitterSize, avail);
        m_splitterVrt->setGeometry(outOfSight);
        m_playlist->setGeometry(listWidth + kSplitterSize, 0, std::max(0, w - listWidth - kSplitterSize),
                                avail);
        break;
    }
    default: { // drop-down: the header on top, the list over the playlist while open
        const int header = m_fonts.rowHeight + 4;
        m_dirHeader->show();
        m_dirHeader->setGeometry(0, 0, w, header);
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The open list leaves the scroll bar's width free at the right and is two thirds of the
        // free height.
        m_dirList->setGeometry(0, header, std::max(0, w - scrollBar), avail * 2 / 3);
        m_dirList->setVisible(m_dropDownOpen);
        if (m_dropDownOpen)
            m_dirList->raise();
        // Dragging the bar under the header down docks the list on top.
        m_splitterVrt->setGeometry(0, header, w, kSplitterSize);
        m_playlist->setGeometry(0, header + kSplitterSize, w, std::max(0, avail - header - kSplitterSize));
        m_splitterHrz->setGeometry(outOfSight);
        break;
    }
    }
    if (!m_progress->isHidden()) {
        const QRect list = m_playlist->geometry();
        const int h = std::min(list.height(), m_fonts.rowHeight);
        // QRect::bottom is top + height - 1, so the bar's lower edge lines up with the playlist's
        // last pixel row.
        m_progress->setGeometry(list.left(), list.bottom() + 1 - h, list.width(), h);
        m_progress->raise();
    }
}

void MainWindow::PlaceWindow() {
    QRect stored = m_app.settings.PlayerWindowPos;
    QScreen* screen = nullptr;
    // A width or height of -1 means there is no stored position, so a default rectangle in the
    // primary screen's work area is used.
    if (stored.width() == -1 || stored.height() == -1) {
        screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        stored = DefaultWindowRect(screen->availableGeometry());
    } else {
        // A stored rectangle goes to the screen holding its centre, or else to the primary screen,
        // and is fitted into that screen's work area.
        screen = QGuiApplication::screenAt(stored.center());
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        stored = FitToWorkArea(stored, screen->availableGeometry());
    }
    // The rectangle is the frame's; the window manager adds the frame around the client size.
    const QSize frame = frameGeometry().size() - geometry().size();
    move(stored.topLeft());
    resize(std::max(1, stored.width() - frame.width()), std::max(1, stored.height() - frame.height()));
}

void MainWindow::TrackWindowRect() {
    // Hidden, minimised and maximised states are not stored, so the setting keeps the last normal
    // frame rectangle.
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) != 0)
        return;
    m_app.settings.PlayerWindowPos = frameGeometry();
}

void MainWindow::popupPlaylistMenu(QPoint globalPos) {
    // While the shell is busy, no context menu opens.
    if (m_app.shell.busy)
        return;
    if (QMenu* menu = m_menus->slot(5))
        menu->exec(globalPos);
}

void MainWindow::popupResultsMenu(QPoint globalPos) {
    if (m_app.shell.busy)
        return;
    if (QMenu* menu = m_menus->slot(8))
        menu->exec(globalPos);
}

int MainWindow::askDropCommand() {
    QMenu* menu = m_menus->slot(1);
    if (menu == nullptr)
        return 0;
    const QAction* chosen = menu->exec(QCursor::pos());
    const int id = chosen != nullptr ? chosen->data().toInt() : 0;
    // A dismissed menu, or an item whose data lies outside kDropInsertOnly..kDropPlayNext, gives
    // 0.
    return id >= kDropInsertOnly && id <= kDropPlayNext ? id : 0;
}

namespace {

QStringList LocalFiles(const QMimeData* data) {
    QStringList names;
    if (data == nullptr || !data->hasUrls())
        return names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            names.append(url.toLocalFile());
    return names;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when drops are on, outside kiosk mode, and when it carries at least
    // one local file.
    if (m_app.shell.acceptDrops && !m_app.shell.kiosk && !LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    // Move events follow only an accepted enter, so the file check is not repeated here.
    if (m_app.shell.acceptDrops && !m_app.shell.kiosk)
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!m_app.shell.acceptDrops || m_app.shell.kiosk)
        return;
    DroppedFiles drop;
    drop.names = LocalFiles(event->mimeData());
    if (drop.names.isEmpty())
        return;
    // Shift held at the moment of the drop asks which command to use.
    drop.askCommand = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    event->acceptProposedAction();
    PostDroppedFiles(m_app, std::move(drop));
}

void MainWindow::setStatusText(const QString& text) {
    m_bottom->setStatusText(text);
}

void MainWindow::renderPictures() {
    m_bottom->renderPictures();
    setWindowIcon(m_stateIcons.icon(static_cast<int>(m_state), devicePixelRatioF()));
}

void MainWindow::showPlayerState(PlayerState state) {
    // Skipped when nothing changed, except while the window has no icon yet.
    if (state == m_state && !windowIcon().isNull())
        return;
    m_state = state;
    setWindowIcon(m_stateIcons.icon(static_cast<int>(state), devicePixelRatioF()));
    // A new player state can start or stop the analyzer.
    applySpectrum();
}

void MainWindow::applySpectrum() {
    const ShellState& shell = m_app.shell;
    SpectrumPanel& panel = m_bottom->spectrum();
    if (m_app.lights.running) {
        // The keyboard lights show the analyzer: the panel stays hidden.
        if (m_bottom->spectrumShown()) {
            m_bottom->setSpectrumShown(false);
            Relayout();
        }
        ApplyLedAnalyzer(m_app);
        return;
    }
    // The analyzer runs only while it is on, the sound system is open and the window can be seen.
    const bool on = shell.spectrumAtStart && !shell.switches.noSpectrum && !shell.quit;
    // The panel is shown whenever on holds, even if run is false, so its space stays reserved
    // while the sound system is closed or restarting.
    const bool run = on && m_app.sound.layer.bound() && m_app.sound.layer.query(4) != 0 && isVisible() &&
                     !isMinimized() && shell.playerState != PlayerState::RestartingSoundSystem &&
                     shell.playerState != PlayerState::Starting;
    if (on != m_bottom->spectrumShown()) {
        m_bottom->setSpectrumShown(on);
        Relayout();
    }
    if (run == panel.running())
        return;
    // On start, the layer's analyzer is switched on before the panel runs; on stop, the panel
    // stops before the layer is switched off. The panel therefore reads levels only while the
    // layer analyzes.
    if (run) {
        m_app.log(QStringLiteral("Starting spectrum analyzer"));
        m_app.sound.layer.setSpectrum(true);
        panel.setRunning(true);
        m_app.log(QStringLiteral("  Spectrum analyzer started"));
    } else {
        m_app.log(QStringLiteral("Stopping Spectrum analyzer"));
        panel.setRunning(false);
        m_app.sound.layer.setSpectrum(false);
        m_app.log(QStringLiteral("  Spectrum analyzer stopped"));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close is always ignored: while quitting it does nothing, and otherwise it asks for a
    // quit through the hook.
    event->ignore();
    if (m_app.shell.quit)
        return;
    if (m_hooks.requestQuit)
        m_hooks.requestQuit();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moves and resizes keep the stored window rectangle current.
    TrackWindowRect();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    TrackWindowRect();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        // Activation closes the drop-down list and the previously played songs.
        if (m_dropDownOpen)
            closeDropDownList();
        if (m_previous->isVisible())
            setPreviousSongsVisible(false);
        break;
    case QEvent::WindowStateChange:
        // Relayout skips minimised windows, so the layout catches up here on restore.
        if (!isMinimized())
            Relayout();
        else if (m_hooks.minimised)
            // Hiding inside the state change confuses some window managers: it waits for the next turn.
            QTimer::singleShot(0, this, [this] { m_hooks.minimised(); });
        // Minimising or restoring changes the analyzer's visibility condition.
        applySpectrum();
        break;
    case QEvent::FontChange:
        // The desktop's font changed: the fonts derived from it follow.
        ComputeFonts();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The pictures take the scheme's colours.
        renderPictures();
        update();
        break;
    default:
        break;
    }
}

void MainWindow::wheelVolume(int delta) {
    if (m_app.shell.busy || delta == 0)
        return;
    // The delta and the current volume go to m_wheel.apply, and its result becomes the new volume.
    const int volume = m_wheel.apply(delta, m_app.settings.Volume);
    if (m_hooks.setVolume)
        m_hooks.setVolume(volume);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_client && event->type() == QEvent::Resize) {
        // Returning false lets the client area handle its resize as usual.
        Relayout(true);
        return false;
    }
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Receivers that are not widgets, and widgets in other top-level windows, are left alone.
        if (widget == nullptr || widget->window() != this)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const Qt::KeyboardModifiers mods = wheel->modifiers();
        if ((mods & (Qt::ControlModifier | Qt::ShiftModifier)) == 0)
            return false;
        // Some X setups turn Shift + wheel into a horizontal turn.
        int delta = wheel->angleDelta().y();
        if (delta == 0 && (mods & Qt::ShiftModifier) != 0)
            delta = wheel->angleDelta().x();
        wheelVolume(delta);
        // The wheel event is consumed, so the widget under the cursor does not also scroll.
        return true;
    }
    return false;
}

} // namespace tarnel
