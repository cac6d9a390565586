#pragma once

#include "ui/ui_text_table.h"
#include "ui_model/options_effects.h"

#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace tarnel {

class Application;
class OptionsSheet;

// Opens the options dialog over the main window and runs it modally. The parts the dialog reaches in other
// folders come through `integration`; until they are connected, the unconnected one stands in.
class OptionsScreen {
public:
    OptionsScreen(Application& app, std::function<QWidget*()> owner);
    void showOptions(const QString& caption);
    // The dialog while it is open (tests), else null.
    OptionsSheet* sheet() const;
    void setIntegration(OptionsIntegration* integration);

private:
    Application& m_app;
    std::function<QWidget*()> m_owner;
    UiTextTable m_texts;
    UnconnectedOptionsIntegration m_unconnected;
    OptionsIntegration* m_integration;
    QPointer<OptionsSheet> m_sheet;
};

} // namespace tarnel
