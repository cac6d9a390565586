/*
 * Connects the playlist search to the main window by building the quick-find panel that the window
 * shows as view 1, switching to and away from that view, and running the find dialog. The
 * constructor hands the screen to the playlist, which reaches it through the SearchViewPort
 * overrides. The panel and the dialog are held by QPointer, so both read as null once Qt deletes
 * them, and every step checks them before use.
 */
#include "ui/views/search_screen.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "playlist/playlist_search.h"
#include "ui/dialogs/find_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/views/quick_find_view.h"

#include <QTimer>

namespace tarnel {

namespace {
constexpr int kQuickFindView = 1;
} // namespace

SearchScreen::SearchScreen(Application& app, std::function<MainWindow*()> window)
    : m_app(app), m_window(std::move(window)) {
    app.playlist.connect(this);
}

// The application goes before the screen: nothing of it is touched here.
SearchScreen::~SearchScreen() = default;

QWidget* SearchScreen::createPanel(QWidget* parent) {
    QuickFindView::Hooks hooks;
    // The panel's action slots run through ExecuteAction on the application with its third
    // argument true.
    hooks.runAction = [this](int slot) { ExecuteAction(m_app, slot, true); };
    // The panel asks from inside its own handlers: it goes once they have returned.
    hooks.close = [this] { QTimer::singleShot(0, m_window(), [this] { closePanel(); }); };
    hooks.contextMenu = [this](QPoint globalPos) {
        if (MainWindow* window = m_window())
            window->popupResultsMenu(globalPos);
    };
    m_panel = new QuickFindView(m_app, std::move(hooks), parent);
    return m_panel;
}

void SearchScreen::showPanel() {
    MainWindow* window = m_window();
    if (window == nullptr)
        return;
    // Only a view other than view 1 is remembered, so a second showPanel while the panel is
    // already up can't make closePanel return to view 1 itself.
    if (window->view() != kQuickFindView)
        m_viewBefore = window->view();
    window->SetView(kQuickFindView);
}

void SearchScreen::closePanel() {
    MainWindow* window = m_window();
    // If the user has already left view 1, closing changes nothing.
    if (window != nullptr && window->view() == kQuickFindView)
        window->SetView(m_viewBefore);
}

void SearchScreen::resultsChanged() {
    if (m_panel)
        m_panel->showResults();
}

bool SearchScreen::openFindDialog() {
    // The language is chosen by the start-up, after the screen was wired.
    if (m_texts.language() != m_app.strings.language() || !m_texts.has(QStringLiteral("D1540/caption")))
        m_texts.load(m_app.strings.language());
    MainWindow* window = m_window();
    // Only one find dialog exists at a time: with one open, or with no main window, this returns
    // false, though the texts are still reloaded above.
    if (m_dialog || window == nullptr)
        return false;
    const FindState& find = m_app.playlist.find;
    m_dialog = new FindDialog(m_texts, find.text, find.down, find.matchCase, window);
    QObject::connect(
        m_dialog, &FindDialog::findNext, m_dialog,
        [this](const QString& text, bool down, bool matchCase) { findFromDialog(text, down, matchCase); });
    m_dialog->show();
    return true;
}

void SearchScreen::findFromDialog(const QString& text, bool down, bool matchCase) {
    FindState& find = m_app.playlist.find;
    find.down = down;
    find.matchCase = matchCase;
    // Direction and case are stored even for a blank text, but a blank text keeps the old search
    // text and runs no search.
    if (text.trimmed().isEmpty())
        return;
    find.text = text;
    // With no match the dialog stays open for another try; only a hit closes it and brings the
    // main window forward.
    if (!FindNextMatch(m_app))
        return;
    m_dialog->done(1);
    if (MainWindow* window = m_window()) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace tarnel
