#pragma once

#include "timers/timers.h"
#include "ui/ui_text_table.h"

#include <QPointer>
#include <functional>

class QWidget;

namespace tarnel {

class Application;
class MainWindow;
class TimerDialog;
class TimersView;

// The widgets of the timers: the Timers view as view 2 of the main window and the timer settings dialog.
class TimersScreen final : public TimersScreenPort {
public:
    TimersScreen(Application& app, std::function<MainWindow*()> window);
    ~TimersScreen() override;
    TimersScreen(const TimersScreen&) = delete;
    TimersScreen& operator=(const TimersScreen&) = delete;

    // The main window's factory for view 2.
    QWidget* createView(QWidget* parent);
    TimersView* view() const;
    // The view's commands (2600..2609, 2699), as its buttons, menus and keys give them.
    void command(int command);
    // Runs the timer settings dialog for timer `index` (-1: a new timer).
    void editTimer(int index);
    TimerDialog* dialog() const;
    const QString& indicatorTooltip() const { return m_tooltip; }

    // TimersScreenPort
    bool viewShown() const override { return !m_view.isNull(); }
    void showView() override;
    void refillView() override;
    void setViewBusy(bool busy) override;
    void updateViewClock() override;
    void closeTimerDialog() override;
    void timerIndicatorChanged(bool active, const QString& status, const QString& tooltip) override;

private:
    void closeView();
    void removeSelected();
    void loadTexts();

    Application& m_app;
    std::function<MainWindow*()> m_window;
    UiTextTable m_texts;
    QPointer<TimersView> m_view;
    QPointer<TimerDialog> m_dialog;
    QString m_tooltip;
};

} // namespace tarnel
