/*
 * Chooses the tray's picture for a player state and runs the tray icon. The picture comes from the
 * player's own artwork, then the desktop theme's icon for the state, then a badge drawn here.
 * TrayIcon wraps a QSystemTrayIcon and passes left and right clicks to TrayClicked. It opens the
 * main window's tray menus at the pointer and hides or shows the main window. It reaches the
 * window and the menus only through callbacks, which may return null, so every window or menu
 * operation checks for null and then does nothing.
 */
#include "ui/tray/tray_icon.h"

#include "app/tray.h"
#include "ui/art/artwork.h"
#include "ui/menus/menu_set.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarnel {

namespace {

// A round badge with the state's sign: the tray's picture where the icon theme has none.
QIcon DrawnPicture(PlayerState state) {
    // The background is transparent, so the corners outside the circle stay clear; the circle at
    // (1,1), 30 wide, leaves a one-pixel margin.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x4d, 0x7a));
    p.drawEllipse(1, 1, 30, 30);
    p.setBrush(Qt::white);
    switch (state) {
    case PlayerState::Playing:
    case PlayerState::Fading: {
        QPainterPath triangle;
        // (12,8) to (24,16) to (12,24): a right-pointing triangle whose tip sits on the middle
        // row, 16.
        triangle.moveTo(12, 8);
        triangle.lineTo(24, 16);
        triangle.lineTo(12, 24);
        triangle.closeSubpath();
        p.drawPath(triangle);
        break;
    }
    case PlayerState::Paused:
        p.drawRect(10, 9, 4, 14);
        p.drawRect(18, 9, 4, 14);
        break;
    case PlayerState::Stopped:
        p.drawRect(10, 10, 12, 12);
        break;
    default: // busy: three dots
        // The left edges are 8, 14 and 20 and each dot is 4 wide, so the centres fall at x 10, 16
        // and 22, all on row 17.
        for (int x : {9, 15, 21})
            p.drawEllipse(x - 1, 15, 4, 4);
        break;
    }
    return QIcon(pixmap);
}

// Fading shares the play icon; every state not listed here gets the refresh icon, matching the
// dots badge.
const char* ThemeName(PlayerState state) {
    switch (state) {
    case PlayerState::Playing:
    case PlayerState::Fading:
        return "media-playback-start";
    case PlayerState::Paused:
        return "media-playback-pause";
    case PlayerState::Stopped:
        return "media-playback-stop";
    default:
        return "view-refresh";
    }
}

} // namespace

// The artwork is looked up by the state's integer value and the screen's pixel ratio; fromTheme
// returns the drawn badge when the theme lacks the name.
QIcon TrayPicture(PlayerState state, StateIcons& icons) {
    // The player's own state picture; the desktop's theme, or a drawn one, where the artwork is missing.
    const QIcon& own = icons.icon(static_cast<int>(state), qGuiApp->devicePixelRatio());
    return own.isNull() ? QIcon::fromTheme(QLatin1String(ThemeName(state)), DrawnPicture(state)) : own;
}

TrayIcon::TrayIcon(Application& app, std::function<QMainWindow*()> window, std::function<MenuSet*()> menus)
    : m_app(app), m_window(std::move(window)), m_menus(std::move(menus)) {
    // m_state is still -1 here; update() compares against it before it draws again.
    m_icon.setIcon(TrayPicture(PlayerState::Stopped, m_pictures));
    // Only the left (Activate) and right (ContextMenu) clicks act; a middle or double click does nothing.
    // Queued: the tray's call is answered before a menu opens and waits for the user.
    connect(
        &m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger is the plain left click; Context is the right click and passes true.
            if (reason == QSystemTrayIcon::Trigger)
                TrayClicked(m_app, false);
            else if (reason == QSystemTrayIcon::Context)
                TrayClicked(m_app, true);
        },
        Qt::QueuedConnection);
}

bool TrayIcon::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setShown(bool on) {
    m_icon.setVisible(on);
}

void TrayIcon::update(PlayerState state, const QString& toolTip) {
    const int s = static_cast<int>(state);
    // The picture is rebuilt only when the state changes; the tooltip is set on every call.
    if (s != m_state) {
        m_state = s;
        m_icon.setIcon(TrayPicture(state, m_pictures));
    }
    m_icon.setToolTip(toolTip);
}

bool TrayIcon::menuEmpty(int slot) const {
    MenuSet* menus = m_menus();
    // The menus callback yields null while no main window exists, so a missing window counts as an
    // empty menu.
    return menus == nullptr || menus->slot(slot) == nullptr || menus->slot(slot)->isEmpty();
}

bool TrayIcon::popupMenu(int slot, int defaultId) {
    if (menuEmpty(slot))
        return false;
    QMenu* menu = m_menus()->slot(slot);
    QAction* bold = nullptr;
    // 0 means no default item. Otherwise the action whose data equals the id becomes the default,
    // and on duplicates the last match wins.
    if (defaultId != 0)
        for (QAction* a : menu->actions())
            if (a->data().toInt() == defaultId)
                bold = a;
    // With nullptr this clears a default left over from an earlier popup of the same menu.
    menu->setDefaultAction(bold);
    // exec blocks until the menu closes; the result is true whether or not an item was chosen.
    menu->exec(QCursor::pos());
    return true;
}

void TrayIcon::hideWindow() {
    if (QMainWindow* w = m_window())
        w->hide();
}

void TrayIcon::showWindowMinimised() {
    QMainWindow* w = m_window();
    if (w == nullptr)
        return;
    // The attribute is set only around this call, so that later shows activate the window again.
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->showMinimized();
    w->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TrayIcon::showWindowAsItWas() {
    QMainWindow* w = m_window();
    // Only a hidden window is shown; a visible one keeps its minimised or maximised state.
    if (w != nullptr && !w->isVisible())
        w->show();
}

void TrayIcon::showWindow(bool activate) {
    QMainWindow* w = m_window();
    if (w == nullptr)
        return;
    // A plain show() would leave a minimised window minimised.
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    // A dialog the player has open comes to the front with it.
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr)
        front = w;
    // The window is raised first and the modal widget after it, so the dialog ends up above the
    // window.
    w->raise();
    front->raise();
    if (activate)
        front->activateWindow();
}

} // namespace tarnel
