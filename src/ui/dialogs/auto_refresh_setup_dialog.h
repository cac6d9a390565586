#pragma once

#include "refresh/auto_refresh_list.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;

namespace tarnel {

class Application;
class UiTextTable;

// Autorefresh setup: the folders whose songs the player keeps by itself, the refresh interval and the check
// interval of the change monitors. Works on a copy; OK hands the copy back.
class AutoRefreshSetupDialog final : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The folder requester: a folder, or empty when cancelled.
        std::function<QString(const QString& startFolder)> chooseFolder;
        // OK is refused while this says no (a reading runs).
        std::function<bool()> mayAccept;
    };

    AutoRefreshSetupDialog(const UiTextTable& texts, const AutoRefreshSetup& values, Hooks hooks,
                           QWidget* parent);

    AutoRefreshSetup values() const;
    // Takes a folder by the list's rules (nothing when it lies inside a listed one, listed ones inside it
    // give way) and selects its line.
    void addFolder(const QString& folder);
    void removeSelected();
    void removeAll();
    // The list's context menu (right click, the menu key): add, remove, remove all, enabled like the
    // buttons.
    std::unique_ptr<QMenu> contextMenu();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void accept() override;

private:
    void fillList(const QString& selected);
    void updateControls();
    void updateCheckRange();

    Hooks m_hooks;
    std::array<QString, 3> m_menuTexts;
    AutoRefreshList m_list;
    QString m_lastAdded;
    QListWidget* m_view = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAll = nullptr;
    QCheckBox* m_refreshOn = nullptr;
    QSpinBox* m_refresh = nullptr;
    QCheckBox* m_checkOn = nullptr;
    QSpinBox* m_check = nullptr;
};

// Opens the dialog over the main window for the core.
class AutoRefreshSetupScreen final : public AutoRefreshSetupPort {
public:
    AutoRefreshSetupScreen(Application& app, std::function<QWidget*()> window);
    ~AutoRefreshSetupScreen() override;
    bool runSetup(AutoRefreshSetup& values) override;

private:
    Application& m_app;
    std::function<QWidget*()> m_window;
};

} // namespace tarnel
