/*
 * Drives the Timers view (view 2) and the timer settings dialog for the main window. The view's
 * buttons, menus and keys arrive as command numbers, and each is checked against the timer list
 * and the shell's busy and secure flags before anything runs. While the screen lives it is
 * registered as app.timers.screen. The destructor clears that registration only if it still points
 * here. The timer code reaches the screen through the TimersScreenPort overrides to refill, grey,
 * tick or close what is shown.
 */
#include "ui/views/timers_screen.h"

#include "app/application.h"
#include "base/modal_operation.h"
#include "timers/timer_files.h"
#include "timers/timer_scheduler.h"
#include "ui/dialogs/timer_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/views/timers_view.h"

#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace tarnel {

namespace {
constexpr int kTimersView = 2;
constexpr int kPlaylistView = 0;
} // namespace

TimersScreen::TimersScreen(Application& app, std::function<MainWindow*()> window)
    : m_app(app), m_window(std::move(window)) {
    app.timers.screen = this;
}

TimersScreen::~TimersScreen() {
    // Another screen may have registered since, and its registration is left in place.
    if (m_app.timers.screen == this)
        m_app.timers.screen = nullptr;
}

TimersView* TimersScreen::view() const {
    return m_view;
}

TimerDialog* TimersScreen::dialog() const {
    return m_dialog;
}

void TimersScreen::loadTexts() {
    // The language is chosen by the start-up, after the screen was wired.
    if (m_texts.language() != m_app.strings.language() || !m_texts.has(QStringLiteral("D2700/caption")))
        m_texts.load(m_app.strings.language());
}

QWidget* TimersScreen::createView(QWidget* parent) {
    loadTexts();
    // The view asks from inside its own handlers: leaving it waits until they have returned.
    m_view = new TimersView(
        m_app, m_texts, [this](int c) { command(c); }, parent);
    return m_view;
}

void TimersScreen::showView() {
    MainWindow* window = m_window();
    if (window == nullptr)
        return;
    window->SetView(kTimersView);
    if (m_view)
        window->showViewMenus(m_view->barMenus(), m_view->closeButton());
    RefreshTimers(m_app);
}

void TimersScreen::closeView() {
    MainWindow* window = m_window();
    if (window != nullptr && window->view() == kTimersView)
        window->SetView(kPlaylistView);
    // Leaving the view refreshes the indicator and clears the timers' busy flag, whichever view
    // was shown.
    UpdateTimerIndicator(m_app);
    m_app.timers.busy = false;
}

void TimersScreen::command(int command) {
    // Every command is ignored while the timers are busy or once the view has been deleted.
    if (m_app.timers.busy || !m_view)
        return;
    const TimerList& list = m_app.timers.list;
    const bool blocked = m_app.shell.busy;
    switch (command) {
    case 2600:
        if (!list.full() && !blocked)
            editTimer(-1);
        break;
    case 2601:
        // Edit needs a selected anchor line and refuses the timer at irIndex.
        if (const int index = m_view->anchorTimer(); index >= 0 && index != list.irIndex && !blocked)
            editTimer(index);
        break;
    case 2602:
        if (!list.empty() && !blocked)
            removeSelected();
        break;
    case 2603:
        if (!list.empty() && !blocked)
            ClearAllTimers(m_app);
        break;
    case 2604:
    case 2699:
        // Closing waits for a zero-length timer, so the view finishes the handler that sent the
        // command before it is switched away; because the timer is tied to m_view, the call is
        // dropped if the view is deleted first.
        QTimer::singleShot(0, m_view, [this] { closeView(); });
        break;
    case 2608:
        // Loading and saving timer files are refused in the shell's secure mode.
        if (!blocked && !m_app.shell.secure)
            ChooseAndImportTimerFile(m_app);
        break;
    case 2609:
        if (!list.empty() && !blocked && !m_app.shell.secure)
            ExportTimerFile(m_app, QString(), false);
        break;
    default:
        break;
    }
}

void TimersScreen::removeSelected() {
    Timers& t = m_app.timers;
    t.dialogOpen = true;
    std::vector<int> rows = m_view->selectedTimers();
    // Rows are deleted from the highest down so each deletion leaves the lower indexes valid: rows
    // 1 and 3 go as 3 then 1, whereas deleting 1 first would shift the old row 3 to 2.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows)
        t.list.deleteTimer(row);
    t.dialogOpen = false;
    RefreshTimers(m_app);
}

void TimersScreen::editTimer(int index) {
    MainWindow* window = m_window();
    // A call made while the dialog is already running returns at once.
    if (m_dialog)
        return;
    loadTexts();
    Timers& t = m_app.timers;
    t.dialogOpen = true;
    {
        // The block ties the ModalOperation on modalDepth to the dialog's run and deletion alone.
        ModalOperation modal(m_app.shell.modalDepth);
        m_dialog = new TimerDialog(m_app, m_texts, index, window);
        m_dialog->exec();
        // After the delete the QPointer reads null, so dialog() and closeTimerDialog see no
        // dialog.
        delete m_dialog;
    }
    t.dialogOpen = false;
}

void TimersScreen::refillView() {
    if (m_view)
        m_view->refill();
}

void TimersScreen::setViewBusy(bool busy) {
    if (m_view)
        m_view->setBusy(busy);
}

void TimersScreen::updateViewClock() {
    if (m_view)
        m_view->updateClock();
}

void TimersScreen::closeTimerDialog() {
    // Result 2 ends the running exec, and editTimer then deletes the dialog.
    if (m_dialog)
        m_dialog->done(2);
}

void TimersScreen::timerIndicatorChanged(bool, const QString&, const QString& tooltip) {
    // Only the tooltip is kept; the active flag and the status are not used here.
    m_tooltip = tooltip;
}

} // namespace tarnel
