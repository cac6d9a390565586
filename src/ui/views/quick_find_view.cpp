/*
 * Shows the playlist's quick-find results in a list under a lower-case edit box and turns the
 * user's choice into playlist selections or a play command. Typing stores the text in the
 * application's search results and marks them stale. The owner calls showResults after the
 * results, a message or the stale state change, and the list then shows either the result rows or
 * a single disabled row. The Play and Select buttons, double clicks, Enter and the context menu
 * lead to play, select or transferSelection. These map list rows to playlist rows through
 * searchResults.rows.
 */
#include "ui/views/quick_find_view.h"

#include "app/application.h"
#include "playlist/playlist_search.h"
#include "ui/lists/owner_list_box.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QValidator>

namespace tarnel {

namespace {

// The result list: a right click on a row asks for the results' context menu.
class ResultList final : public OwnerListBox {
public:
    ResultList(std::function<void(QPoint)> contextMenu, QWidget* parent)
        : OwnerListBox(SelectionMode::Extended, parent), m_contextMenu(std::move(contextMenu)) {}

protected:
    // A row below zero means the click missed every row. A disabled list holds only the single
    // placeholder row, so it gets no menu.
    void contextMenuRelease(int row, QPoint globalPos) override {
        if (row < 0 || !isEnabled())
            return;
        // A right click outside the current selection replaces it with just the clicked row, so
        // the menu acts on what was clicked. A click inside a multi-row selection keeps that
        // selection.
        if (!isSelected(row)) {
            clearSelection();
            setSel(row, true);
            setCaretIndex(row);
        }
        m_contextMenu(globalPos);
    }

private:
    std::function<void(QPoint)> m_contextMenu;
};

// Whatever is typed or pasted becomes lower case.
class LowerCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input in place and always accepts it, so no keystroke is refused.
    State validate(QString& input, int&) const override {
        input = input.toLower();
        return Acceptable;
    }
};

constexpr int kMargin = 8;
constexpr int kButtonHeight = 25;
constexpr int kPlaySlots[] = {35, 36, 37}; // play item: skip song, end song, play next

} // namespace

QuickFindView::QuickFindView(Application& app, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_app(app), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("view1"));
    auto* label = new QLabel(app.str(2300), this);
    label->setObjectName(QStringLiteral("c2300"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("c2303"));
    m_edit->setValidator(new LowerCaseValidator(m_edit));
    // The label's mnemonic moves focus to the edit box.
    label->setBuddy(m_edit);
    m_list = new ResultList([this](QPoint globalPos) { contextMenu(globalPos); }, this);
    m_list->setObjectName(QStringLiteral("c2306"));
    m_autoPlay = new QCheckBox(app.str(2301), this);
    m_autoPlay->setObjectName(QStringLiteral("c2301"));
    m_autoPlay->setChecked(app.settings.SearchAutoPlay);
    m_autoClose = new QCheckBox(app.str(2302), this);
    m_autoClose->setObjectName(QStringLiteral("c2302"));
    m_autoClose->setChecked(app.settings.SearchAutoClose);
    // The button text follows the double-click mode, clamped to 0..2. An out-of-range setting
    // therefore picks the nearest of three texts; a stored 5 gives text 2312.
    m_play = new QPushButton(app.str(2310 + std::clamp(app.settings.PlaylistDoubleClick, 0, 2)), this);
    m_play->setObjectName(QStringLiteral("c2307"));
    m_select = new QPushButton(app.str(2304), this);
    m_select->setObjectName(QStringLiteral("c2304"));
    m_return = new QPushButton(app.str(2305), this);
    m_return->setObjectName(QStringLiteral("c2305"));

    // A stale state or a message id paints the single row in the disabled colours and never
    // highlighted. Result rows show the title of the mapped playlist row, and a mapping past the
    // playlist's count leaves the row blank.
    m_list->setRowPainter([this](QPainter& p, const OwnerListBox::RowInfo& info) {
        const SearchResults& s = m_app.playlist.searchResults;
        const bool message = s.stale || s.message != 0;
        QString text;
        if (message)
            text = m_app.str(s.stale ? 2320 : s.message);
        else if (info.row < static_cast<int>(s.rows.size()) && s.rows[info.row] < m_app.playlist.count())
            text = m_app.playlist.rows.title(s.rows[static_cast<std::size_t>(info.row)]);
        const QPalette::ColorGroup group = message ? QPalette::Disabled : QPalette::Active;
        if (info.selected && !message) {
            p.fillRect(info.rect, palette().color(group, QPalette::Highlight));
            p.setPen(palette().color(group, QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(group, QPalette::Text));
        }
        p.drawText(info.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    });

    // Editing only stores the text and marks the results stale. Enter in the edit box runs the
    // search while they are stale.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_app.playlist.searchResults.text = text;
        MarkResultsStale(m_app);
    });
    // The default button follows auto-play, matching what defaultAction does for double clicks and
    // Enter.
    connect(m_autoPlay, &QCheckBox::toggled, this, [this](bool on) {
        m_app.settings.SearchAutoPlay = on;
        m_play->setDefault(on);
        m_select->setDefault(!on);
    });
    connect(m_autoClose, &QCheckBox::toggled, this, [this](bool on) { m_app.settings.SearchAutoClose = on; });
    connect(m_play, &QPushButton::clicked, this, [this] { play(); });
    connect(m_select, &QPushButton::clicked, this, [this] { select(); });
    connect(m_return, &QPushButton::clicked, this, [this] { m_hooks.close(); });
    connect(m_list, &OwnerListBox::dblClk, this, [this](int) { defaultAction(); });
    // One filter serves both widgets for Escape, Enter, the menu key and moving from the edit box
    // into the list.
    m_edit->installEventFilter(this);
    m_list->installEventFilter(this);
    // setChecked ran before the toggled handler was connected, so the initial default button is
    // set here instead.
    m_play->setDefault(app.settings.SearchAutoPlay);
    m_select->setDefault(!app.settings.SearchAutoPlay);

    // A non-empty stored text fires textChanged here, which marks the results stale before
    // QuickFindOpened runs.
    m_edit->setText(app.playlist.searchResults.text);
    m_edit->selectAll();
    QuickFindOpened(app);
    showResults();
    // Focus given to the view lands in the edit box.
    setFocusProxy(m_edit);
}

QuickFindView::~QuickFindView() {
    // Pairs with the QuickFindOpened call in the constructor.
    QuickFindClosed(m_app);
}

// True only for fresh results with no message and at least one row. Otherwise the list shows a
// single row: a message, or blank when the fresh results are empty.
bool QuickFindView::hasResults() const {
    const SearchResults& s = m_app.playlist.searchResults;
    return !s.stale && s.message == 0 && !s.rows.empty();
}

void QuickFindView::showResults() {
    const SearchResults& s = m_app.playlist.searchResults;
    const bool results = hasResults();
    const int rows = results ? static_cast<int>(s.rows.size()) : 1;
    // A message row turning into one result is a new list too: its first row gets the selection.
    const bool rebuild = m_list->count() != rows || !results || !m_listHoldsResults;
    m_listHoldsResults = results;
    // A rebuild happens when the row count changed, while no results are shown, or when results
    // replace the single row. Results of the same size keep their selection and are only
    // repainted. For example, 3 results followed by 3 new ones keep the rows selected as they
    // were.
    if (rebuild) {
        m_list->clear();
        m_list->appendRows(rows);
        if (results) {
            m_list->setSel(0, true);
            m_list->setCaretIndex(0);
        }
    }
    // Disabling the list keeps the placeholder row out of the context menu, which checks
    // isEnabled.
    m_list->setEnabled(results);
    // The double-click mode may have changed in the options meanwhile.
    m_play->setText(m_app.str(2310 + std::clamp(m_app.settings.PlaylistDoubleClick, 0, 2)));
    m_play->setEnabled(results);
    m_select->setEnabled(results);
    // Every row is repainted even without a rebuild, because the titles behind unchanged row
    // numbers may differ.
    m_list->updateRows();
}

// selectAndScroll is called with false on the first chosen row, then with true for each chosen
// row, and once more for the focus row, so the focus row is passed last. For example, chosen {1,4}
// with the caret on 4 passes rows[1] (false), rows[1], rows[4], rows[4].
void QuickFindView::transferSelection() {
    const SearchResults& s = m_app.playlist.searchResults;
    const std::vector<int> chosen = m_list->selItems();
    if (!hasResults() || chosen.empty())
        return;
    PlaylistViewPort& view = m_app.playlist.view();
    const int caret = m_list->caretIndex();
    // The caret may sit on an unselected row, and the first chosen row then takes its place.
    const int focus = m_list->isSelected(caret) ? caret : chosen.front();
    view.selectAndScroll(s.rows[static_cast<std::size_t>(chosen.front())], false);
    for (int r : chosen)
        view.selectAndScroll(s.rows[static_cast<std::size_t>(r)], true);
    view.selectAndScroll(s.rows[static_cast<std::size_t>(focus)], true);
}

void QuickFindView::play() {
    // Plays only when exactly one row is selected and it holds the caret. With several rows
    // selected, or the caret off the selection, nothing happens.
    if (m_list->selCount() != 1 || !m_list->isSelected(m_list->caretIndex()))
        return;
    const int row = m_app.playlist.searchResults.rows[static_cast<std::size_t>(m_list->caretIndex())];
    m_app.playlist.view().selectAndScroll(row, false);
    // The slot uses the same clamped mode as the button text, so the button's label and the
    // command it runs agree.
    const int slot = kPlaySlots[std::clamp(m_app.settings.PlaylistDoubleClick, 0, 2)];
    if (m_app.settings.SearchAutoClose)
        m_hooks.close(); // deletes this panel: nothing of it is touched after
    m_hooks.runAction(slot);
}

void QuickFindView::contextMenu(QPoint globalPos) {
    // The menu's commands act on the playlist: the chosen results are selected there first.
    if (!hasResults() || !m_hooks.contextMenu)
        return;
    // The menu's commands read the playlist's selection, so it must match the chosen results
    // before the menu opens.
    transferSelection();
    m_hooks.contextMenu(globalPos);
}

// Still closes under auto-close when transferSelection found nothing to copy.
void QuickFindView::select() {
    transferSelection();
    if (m_app.settings.SearchAutoClose)
        m_hooks.close();
}

// Double clicks, Enter and the default button share this choice: play with auto-play on, otherwise
// select.
void QuickFindView::defaultAction() {
    if (m_app.settings.SearchAutoPlay)
        play();
    else
        select();
}

// Sees keys for the edit box and the list before they do; returning true swallows the key.
bool QuickFindView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        m_hooks.close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While the results are stale, Enter in the edit box runs the search. Once they are fresh,
        // the same key acts on the results.
        if (watched == m_edit && m_app.playlist.searchResults.stale)
            RunSearch(m_app);
        else
            defaultAction();
        return true;
    case Qt::Key_Menu:
        if (watched == m_list) {
            // The menu opens at the caret row's lower-left corner, or at row 0 when there is no
            // caret (caretIndex below 0).
            const QRect r = m_list->rowRect(std::max(m_list->caretIndex(), 0));
            contextMenu(m_list->viewport()->mapToGlobal(QPoint(r.left() + 4, r.bottom())));
            return true;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrow and page keys typed in the edit box are sent to the list as a copy, so the user
        // moves through results without leaving the edit box. With no results they stay in the
        // edit box.
        if (watched == m_edit && hasResults()) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers());
            QCoreApplication::sendEvent(m_list, &copy);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Lays out, top to bottom: the label, the edit box, the list filling the middle, two check boxes
// side by side, then three equal buttons. For example, a 400x300 view with 22-pixel lines puts the
// edit box at y 30 and the list at y 56 with height 181. The check boxes sit at y 241 and the
// 122-wide buttons at y 267.
void QuickFindView::resizeEvent(QResizeEvent*) {
    const int w = width();
    const int lineH = m_edit->sizeHint().height();
    int y = kMargin;
    findChild<QLabel*>(QStringLiteral("c2300"))->setGeometry(kMargin, y, w - 2 * kMargin, lineH);
    y += lineH;
    m_edit->setGeometry(kMargin, y, w - 2 * kMargin, lineH);
    y += lineH + kMargin / 2;
    const int bottom = height() - kMargin - kButtonHeight;
    const int checks = bottom - kMargin / 2 - lineH;
    // The height is clamped at zero so a very short view never gets a negative height.
    m_list->setGeometry(kMargin, y, w - 2 * kMargin, std::max(checks - kMargin / 2 - y, 0));
    m_autoPlay->setGeometry(kMargin, checks, (w - 2 * kMargin) / 2, lineH);
    m_autoClose->setGeometry(w / 2, checks, (w - 2 * kMargin) / 2, lineH);
    const int buttonW = (w - 4 * kMargin) / 3;
    m_play->setGeometry(kMargin, bottom, buttonW, kButtonHeight);
    m_select->setGeometry(2 * kMargin + buttonW, bottom, buttonW, kButtonHeight);
    m_return->setGeometry(3 * kMargin + 2 * buttonW, bottom, buttonW, kButtonHeight);
}

} // namespace tarnel
