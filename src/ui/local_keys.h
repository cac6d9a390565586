#pragma once

#include "config/key_bindings.h"

#include <QObject>

class QWidget;

namespace tarnel {

class Application;
class StringTable;

// Key presses and mouse side-button presses anywhere in the main window, turned into the bound local
// actions. Text fields keep their keys.
class LocalKeyFilter final : public QObject {
public:
    LocalKeyFilter(Application& app, QWidget& mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inMainWindow(QObject* watched) const;

    Application& m_app;
    QWidget& m_mainWindow;
};

// Installs the filter for the main window's whole life (owned by the window).
void InstallLocalKeys(Application& app, QWidget& mainWindow);

// The name the keyboard layout gives a key ("PgUp", "Num+"), empty when it has none.
QString LayoutKeyName(int vk);
// The texts shown for bindings, with the layout's key names.
KeyDisplayNames ScreenKeyDisplayNames(const StringTable& strings);

} // namespace tarnel
