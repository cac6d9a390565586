/*
 * Implements the radio screen port with Qt widgets. It builds the radio view when the main window
 * asks, switches the window between the radio view and the playlist view, runs the favourite
 * dialog modally, and routes the view's numbered commands to the radio operations. It registers
 * itself in app.radio.screen when built and clears that entry only while it still points here. The
 * view and dialog are held by QPointer, so a widget deleted by its parent reads as null. Homepages
 * go through a replaceable opener that defaults to the desktop's URL handler.
 */
#include "ui/views/radio_screen.h"

#include "app/application.h"
#include "base/modal_operation.h"
#include "radio/radio_operations.h"
#include "ui/dialogs/favourite_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/views/radio_view.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace tarnel {

namespace {
constexpr int kRadioView = 3;
constexpr int kPlaylistView = 0;
} // namespace

RadioScreen::RadioScreen(Application& app, std::function<MainWindow*()> window)
    : m_app(app), m_window(std::move(window)),
      m_opener([](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }) {
    app.radio.screen = this;
}

RadioScreen::~RadioScreen() {
    // Another screen may have registered since, and its entry is left alone.
    if (m_app.radio.screen == this)
        m_app.radio.screen = nullptr;
}

RadioView* RadioScreen::view() const {
    return m_view;
}

FavouriteDialog* RadioScreen::dialog() const {
    return m_dialog;
}

// Reloads when the language differs or the table lacks the D2800/caption entry, so an empty table
// is filled on first use.
void RadioScreen::loadTexts() {
    // The language is chosen by the start-up, after the screen was wired.
    if (m_texts.language() != m_app.strings.language() || !m_texts.has(QStringLiteral("D2800/caption")))
        m_texts.load(m_app.strings.language());
}

QWidget* RadioScreen::createView(QWidget* parent) {
    loadTexts();
    m_view = new RadioView(
        m_app, m_texts, [this](int c) { command(c); }, parent);
    return m_view;
}

void RadioScreen::showView() {
    MainWindow* window = m_window();
    // With no window yet there is nothing to show.
    if (window == nullptr)
        return;
    window->SetView(kRadioView);
    // The view's bar menus and close button are handed to the window only once the view exists.
    if (m_view)
        window->showViewMenus(m_view->barMenus(), m_view->closeButton());
}

void RadioScreen::closeView() {
    MainWindow* window = m_window();
    // Only leaves the radio view; if another view is shown meanwhile, it stays.
    if (window != nullptr && window->view() == kRadioView)
        window->SetView(kPlaylistView);
}

void RadioScreen::refillView(int select) {
    if (m_view)
        m_view->refill(select);
}

bool RadioScreen::openUrl(const QString& url) {
    // False when no opener is set.
    return m_opener && m_opener(url);
}

void RadioScreen::copyToClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// A failed connection or auto-close switched off keeps the view open.
void RadioScreen::connected(bool ok) {
    // The view may ask from inside its own handlers: leaving it waits until they have returned.
    if (ok && m_app.settings.RadioAutoClose && m_view)
        QTimer::singleShot(0, m_view, [this] { closeView(); });
}

void RadioScreen::command(int command) {
    if (!m_view)
        return;
    // caretStation gives -1 unless the caret row is selected, which guards the single-station
    // commands below.
    const int caret = m_view->caretStation();
    switch (command) {
    // The typed address is trimmed and an empty one does nothing. It is remembered as lastUrl only
    // when the connection succeeded.
    case 2801:
        if (m_app.sound.streamsPlayable && m_view->urlEdit() != nullptr) {
            const QString url = m_view->urlEdit()->text().trimmed();
            if (url.isEmpty())
                break;
            const bool ok = ConnectStation(m_app, url);
            if (ok)
                m_app.radio.lastUrl = url;
            connected(ok);
        }
        break;
    case 2802:
        if (caret >= 0)
            connected(ConnectStation(m_app, FavouriteStationString(m_app, caret)));
        break;
    case 2803:
        if (caret >= 0)
            OpenHomepage(m_app, m_app.stations.at(caret).homepage);
        break;
    case 2804:
        m_app.settings.RadioAutoClose = m_view->autoReturn()->isChecked();
        break;
    case 2805:
        // Adding is refused while the station list is full.
        if (!m_app.stations.full())
            editFavourite(-1);
        break;
    case 2806:
        if (caret >= 0)
            editFavourite(caret);
        break;
    case 2807:
        // Works on every selected station, not just the caret row.
        RemoveFavourites(m_app, m_view->selectedStations());
        break;
    case 2808:
    case 2899:
        // Leaving is posted to the event loop, because the command may come from inside the view's
        // own handlers.
        QTimer::singleShot(0, m_view, [this] { closeView(); });
        break;
    default:
        break;
    }
}

void RadioScreen::editFavourite(int index) {
    // Only one favourite dialog at a time; a request while it is open is dropped.
    if (m_dialog)
        return;
    loadTexts();
    // The ModalOperation lives until the function returns, covering the exec below.
    ModalOperation modal(m_app.shell.modalDepth);
    // An index of -1 adds a new station; a non-negative index edits that station and pre-fills its
    // fields.
    m_dialog = new FavouriteDialog(m_texts, index >= 0, m_window());
    if (index >= 0) {
        const Station& s = m_app.stations.at(index);
        m_dialog->setFields(s.caption, s.address, s.homepage);
    }
    if (m_dialog->exec() == QDialog::Accepted) {
        if (index >= 0)
            EditFavourite(m_app, index, m_dialog->caption(), m_dialog->url(), m_dialog->homepage());
        else
            AddFavourite(m_app, m_dialog->caption(), m_dialog->url(), m_dialog->homepage(), true);
    }
    delete m_dialog;
}

} // namespace tarnel
