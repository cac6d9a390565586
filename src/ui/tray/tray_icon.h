#pragma once

#include "ui/art/artwork.h"
#include "ui_model/tray.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QMainWindow;

namespace tarnel {

class Application;
class MenuSet;

// The picture of a player state in the tray (the player's own, drawn once into `icons`): the desktop theme's
// media icon, or a plain drawn one where the player has no picture and the theme has none.
QIcon TrayPicture(PlayerState state, StateIcons& icons);

// The notification-area icon (a StatusNotifierItem, or an XEmbed icon on older trays) and the main window
// it hides. Clicks go to the tray operations; the menus are the player's own tray menus at the pointer.
class TrayIcon final : public QObject, public TrayPort {
public:
    TrayIcon(Application& app, std::function<QMainWindow*()> window, std::function<MenuSet*()> menus);

    bool available() const override;
    void setShown(bool on) override;
    void update(PlayerState state, const QString& toolTip) override;
    bool popupMenu(int slot, int defaultId) override;
    bool menuEmpty(int slot) const override;
    void hideWindow() override;
    void showWindowMinimised() override;
    void showWindowAsItWas() override;
    void showWindow(bool activate) override;

    QSystemTrayIcon& icon() { return m_icon; }

private:
    Application& m_app;
    std::function<QMainWindow*()> m_window;
    std::function<MenuSet*()> m_menus;
    QSystemTrayIcon m_icon;
    StateIcons m_pictures;
    int m_state = -1;
};

} // namespace tarnel
