#pragma once

#include "shell/power_state.h"
#include "ui/ui_text_table.h"

#include <QPointer>
#include <functional>

class QDialog;
class QProgressBar;
class QWidget;

namespace tarnel {

class Application;

// The countdown before the computer is shut down, hibernated, put on stand-by or its monitors turned off:
// modal over the main window, with a progress bar the power countdown moves and a Cancel button. Escape and
// the close box cancel as well.
class PowerCountdownScreen final : public PowerScreenPort {
public:
    PowerCountdownScreen(Application& app, std::function<QWidget*()> owner);
    ~PowerCountdownScreen() override;
    PowerCountdownScreen(const PowerCountdownScreen&) = delete;
    PowerCountdownScreen& operator=(const PowerCountdownScreen&) = delete;

    void runCountdown(const QString& caption) override;
    void setCountdownProgress(int percent) override;
    void closeCountdown() override;
    // The dialog while it is open (tests).
    QDialog* dialog() const { return m_dialog; }

private:
    Application& m_app;
    std::function<QWidget*()> m_owner;
    UiTextTable m_texts;
    QPointer<QDialog> m_dialog;
    QPointer<QProgressBar> m_bar;
};

} // namespace tarnel
