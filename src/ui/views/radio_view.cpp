/*
 * Builds the radio view: an icon and caption, an address box with Go when streams are playable,
 * the favourite stations list, command buttons, the auto-return check box, a bar menu and a
 * context menu. Each button, menu entry, key and double click becomes a command number passed to
 * the handler the owner supplied. The view itself only keeps the list, the enabled states and the
 * layout in step with app.stations. refill rebuilds the list after the stations change, keeping
 * the selection where it can. updateButtons enables each command from the station count, stream
 * support and the shell's URL permission.
 */
#include "ui/views/radio_view.h"

#include "app/application.h"
#include "radio/station_urls.h"
#include "ui/lists/owner_list_box.h"
#include "ui/ui_text_table.h"

#include <QCheckBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QValidator>
#include <algorithm>

namespace tarnel {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kIconSize = 32;
constexpr int kGo = 2801;
constexpr int kConnect = 2802;
constexpr int kHomepage = 2803;
constexpr int kAutoReturn = 2804;
constexpr int kAdd = 2805;
constexpr int kEdit = 2806;
constexpr int kRemove = 2807;
constexpr int kReturn = 2808;
// updateButtons and keyReleaseEvent pair m_buttons[i] with kButtonCommands[i] by index.
// resizeEvent puts the check box between the second and third of these buttons.
constexpr int kButtonCommands[] = {kConnect, kHomepage, kAdd, kEdit, kRemove, kReturn};
// The menus carry the station commands but not Return.
constexpr int kMenuCommands[] = {kConnect, kHomepage, kAdd, kEdit, kRemove};

// The favourites: a right click on a line asks for the context menu.
class FavouriteList final : public OwnerListBox {
public:
    FavouriteList(std::function<void(QPoint)> contextMenu, QWidget* parent)
        : OwnerListBox(SelectionMode::Extended, parent), m_contextMenu(std::move(contextMenu)) {}

protected:
    // A click below the last row (row -1) opens the menu with the selection unchanged. A click on
    // an unselected row selects only it and moves caret and anchor there.
    void contextMenuRelease(int row, QPoint globalPos) override {
        if (row >= 0 && !isSelected(row)) {
            clearSelection();
            setSel(row, true);
            setCaretIndex(row);
            setAnchor(row);
        }
        m_contextMenu(globalPos);
    }

private:
    std::function<void(QPoint)> m_contextMenu;
};

// A typed or pasted address gets its scheme and host in lower case; the rest is the server's business.
class AddressValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Only what LowerSchemeAndHost changes is rewritten; the input is always accepted.
    State validate(QString& input, int&) const override {
        input = LowerSchemeAndHost(input);
        return Acceptable;
    }
};

// Returns the key of the '&'-marked letter, or 0 when the text has none.
int MnemonicKey(const QString& text) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    return mnemonic.isEmpty() ? 0 : mnemonic[0].key();
}

} // namespace

RadioView::RadioView(Application& app, const UiTextTable& texts, CommandHandler handler, QWidget* parent)
    : QWidget(parent), m_app(app), m_handler(std::move(handler)) {
    setObjectName(QStringLiteral("view3"));
    // Without stream support the view shows a warning icon and a different caption, and it has no
    // address box or Go button, so m_url and m_go stay null.
    const bool available = app.sound.streamsPlayable;
    m_icon = new QLabel(this);
    m_icon->setObjectName(available ? QStringLiteral("i2820") : QStringLiteral("i2840"));
    // Uses the theme's wireless icon, or the style's volume icon when the theme has none.
    const QIcon picture = available ? QIcon::fromTheme(QStringLiteral("network-wireless"),
                                                       style()->standardIcon(QStyle::SP_MediaVolume))
                                    : style()->standardIcon(QStyle::SP_MessageBoxWarning);
    m_icon->setPixmap(picture.pixmap(kIconSize, kIconSize));
    m_icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("c2800"));
    m_caption->setWordWrap(true);
    m_list = new FavouriteList([this](QPoint at) { popupContextMenu(at); }, this);
    m_list->setObjectName(QStringLiteral("c2810"));

    for (const int command : kButtonCommands) {
        auto* button = new QPushButton(app.str(command), this);
        button->setObjectName(QStringLiteral("c%1").arg(command));
        // Each button's own shortcut is cleared, and its underlined letter is handled in
        // keyReleaseEvent instead, which also moves focus to the list.
        button->setShortcut(QKeySequence());
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, command] { m_handler(command); });
        // The filter gives these buttons the view's Escape handling.
        button->installEventFilter(this);
        m_buttons.push_back(button);
    }
    m_autoReturn = new QCheckBox(app.str(kAutoReturn), this);
    m_autoReturn->setObjectName(QStringLiteral("c2804"));
    m_autoReturn->setShortcut(QKeySequence());
    m_autoReturn->setChecked(app.settings.RadioAutoClose);
    // The handler hangs on clicked rather than toggled, so the setChecked above sends no command.
    connect(m_autoReturn, &QCheckBox::clicked, this, [this] { m_handler(kAutoReturn); });
    m_autoReturn->installEventFilter(this);

    if (available) {
        m_url = new QLineEdit(this);
        m_url->setObjectName(QStringLiteral("c2800edit"));
        m_url->setValidator(new AddressValidator(m_url));
        m_url->setText(app.radio.lastUrl);
        m_url->selectAll();
        m_url->installEventFilter(this);
        m_go = new QPushButton(app.str(kGo), this);
        m_go->setObjectName(QStringLiteral("c2801"));
        m_go->setShortcut(QKeySequence());
        m_go->setAutoDefault(false);
        connect(m_go, &QPushButton::clicked, this, [this] { m_handler(kGo); });
        m_go->installEventFilter(this);
        QString caption = ShownText(app.str(2800));
        // The caption's letter focuses the address unless a button answers to it.
        const int letter = MnemonicKey(caption);
        // When taken, every '&' followed by another character is removed, so the caption shows no
        // underlined letter and gets no buddy.
        const bool taken =
            std::any_of(m_buttons.begin(), m_buttons.end(),
                        [&](const QPushButton* b) { return MnemonicKey(b->text()) == letter; }) ||
            MnemonicKey(m_go->text()) == letter || MnemonicKey(m_autoReturn->text()) == letter;
        if (taken)
            caption.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
        m_caption->setText(caption);
        if (!taken)
            m_caption->setBuddy(m_url);
    } else {
        m_caption->setText(ShownText(app.str(2820)));
    }

    // One bar menu titled from the text table, plus a context menu with the same entries;
    // buildMenu makes both.
    m_barMenus.append(buildMenu(texts.text(QStringLiteral("M2800/P0")), texts));
    m_barMenus[0]->setObjectName(QStringLiteral("menu2800/P0"));
    m_context = buildMenu(QString(), texts);
    m_context->setObjectName(QStringLiteral("menu2810"));
    // The close button is not laid out here; RadioScreen hands it to the main window along with
    // the bar menus.
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("m2899"));
    m_close->setText(texts.text(QStringLiteral("M2800/2899")));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, [this] { m_handler(2899); });

    // Rows past the station count paint nothing. The focused row gets an outline in the text
    // colour drawn over its highlight.
    m_list->setRowPainter([this](QPainter& p, const OwnerListBox::RowInfo& info) {
        if (info.row >= m_app.stations.size())
            return;
        if (info.selected) {
            p.fillRect(info.rect, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        p.drawText(info.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   m_app.stations.at(info.row).caption);
        if (info.focused) {
            p.setPen(palette().color(QPalette::Text));
            p.drawRect(info.rect.adjusted(0, 0, -1, -1));
        }
    });
    connect(m_list, &OwnerListBox::dblClk, this, [this](int) { m_handler(kConnect); });
    connect(m_list, &OwnerListBox::selChange, this, [this] { updateButtons(); });
    m_list->installEventFilter(this);
    // refill(-1) on the new list selects nothing and clamps the caret into the rows.
    // selectPlayingStation then selects the station now playing, if one matches.
    refill(-1);
    selectPlayingStation();
    // Focus starts in the list only when a station ended up selected; otherwise it goes to the
    // address box when there is one.
    if (m_url != nullptr)
        setFocusProxy(m_list->count() > 0 && m_list->selCount() > 0 ? static_cast<QWidget*>(m_list) : m_url);
    else
        setFocusProxy(m_list);
}

// A separator goes before Add. Each action's data holds its command id, which updateButtons reads
// back to enable it.
QMenu* RadioView::buildMenu(const QString& name, const UiTextTable& texts) {
    auto* menu = new QMenu(name, this);
    for (const int id : kMenuCommands) {
        if (id == kAdd)
            menu->addSeparator();
        QAction* action = menu->addAction(texts.text(QStringLiteral("M2800/%1").arg(id)));
        action->setObjectName(QStringLiteral("m%1").arg(id));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { m_handler(id); });
    }
    return menu;
}

int RadioView::captionWidth(int row) const {
    return QFontMetrics(m_list->font()).horizontalAdvance(m_app.stations.at(row).caption);
}

// A select within range selects only that row and scrolls to it. Otherwise the old selection is
// kept for rows that still exist and the caret is clamped. For example, rows 1 and 4 selected with
// the caret on 4, after the count drops to 3, leave row 1 selected and the caret on 2.
void RadioView::refill(int select) {
    const std::vector<int> selected = m_list->selItems();
    const int caret = m_list->caretIndex();
    const int count = m_app.stations.size();
    m_list->clear();
    m_list->appendRows(count);
    if (select >= 0 && select < count) {
        m_list->setSel(select, true);
        m_list->setCaretIndex(select);
        m_list->setAnchor(select);
        m_list->ensureVisible(select);
    } else if (count > 0) {
        for (const int row : selected)
            if (row < count)
                m_list->setSel(row, true);
        m_list->setCaretIndex(std::clamp(caret, 0, count - 1));
    }
    // The horizontal extent is the widest caption plus 8 pixels, so the painter's 4-pixel indent
    // does not cut off the widest caption.
    int widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, captionWidth(i));
    m_list->setHorizontalExtent(widest + 8);
    updateButtons();
    m_list->updateRows();
}

void RadioView::selectPlayingStation() {
    Player& p = m_app.player;
    const PlaybackSlot* s = p.current();
    if (!p.songLoaded() || s == nullptr || !s->isStream)
        return;
    // Only the first line of the current stream text is compared with each station address,
    // ignoring case.
    const QString address = p.currentStream.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
    bool first = true;
    for (int i = 0; i < m_app.stations.size(); ++i) {
        if (m_app.stations.at(i).address.compare(address, Qt::CaseInsensitive) != 0)
            continue;
        // The first match clears the old selection and takes the caret, anchor and scroll
        // position. Every match, duplicates included, is then selected.
        if (first) {
            m_list->clearSelection();
            m_list->setCaretIndex(i);
            m_list->setAnchor(i);
            m_list->ensureVisible(i);
            first = false;
        }
        m_list->setSel(i, true);
    }
    updateButtons();
}

void RadioView::updateButtons() {
    // Edit and Remove need at least one station. Connect also needs stream support, and Homepage
    // the shell's URL permission. Add needs only a free slot, and any other command is always
    // enabled.
    const bool any = !m_app.stations.empty();
    const bool radio = m_app.sound.streamsPlayable;
    const auto enabled = [&](int command) {
        switch (command) {
        case kConnect:
            return any && radio;
        case kHomepage:
            return any && m_app.shell.urlInputAllowed;
        case kAdd:
            return !m_app.stations.full();
        case kEdit:
        case kRemove:
            return any;
        default:
            return true;
        }
    };
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(enabled(kButtonCommands[i]));
    QList<QMenu*> menus = m_barMenus;
    menus.append(m_context);
    for (QMenu* menu : menus)
        for (QAction* a : menu->actions())
            if (const int id = a->data().toInt(); id != 0)
                a->setEnabled(enabled(id));
    m_list->setEnabled(any);
    // When the list becomes disabled while focused, focus moves to the address box if there is
    // one.
    if (!any && m_url != nullptr && m_list->hasFocus())
        m_url->setFocus();
}

std::vector<int> RadioView::selectedStations() const {
    return m_list->selItems();
}

// -1 when there is no caret or the caret row is unselected.
int RadioView::caretStation() const {
    const int caret = m_list->caretIndex();
    return caret >= 0 && caret < m_list->count() && m_list->isSelected(caret) ? caret : -1;
}

void RadioView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int left = kMargin + kIconSize + kMargin;
    // The caption sits right of the icon and is at least as tall as the icon, growing with its
    // wrapped text.
    const int captionHeight = std::max(kIconSize, m_caption->heightForWidth(std::max(1, w - left - kMargin)));
    m_caption->setGeometry(left, kMargin, std::max(0, w - left - kMargin), captionHeight);
    int top = kMargin + captionHeight + kMargin / 2;
    if (m_url != nullptr) {
        const int goWidth = std::max(40, m_go->sizeHint().width());
        const int editHeight = std::max(kButtonHeight - 2, m_url->sizeHint().height());
        m_url->setGeometry(kMargin, top, std::max(0, w - 3 * kMargin - goWidth), editHeight);
        m_go->setGeometry(w - kMargin - goWidth, top, goWidth, editHeight);
        top += editHeight + kMargin / 2;
    }
    // Two rows of buttons when one does not fit: the list's commands, then the check box and Return.
    std::vector<QWidget*> row{m_buttons[0], m_buttons[1], m_autoReturn, m_buttons[2],
                              m_buttons[3], m_buttons[4], m_buttons[5]};
    // Sizes are measured the same way as in the loop below: each at least kButtonWidth, with the
    // check box 8 pixels wider than its hint.
    int total = 0;
    for (QWidget* widget : row)
        total += std::max(kButtonWidth, widget->sizeHint().width() + (widget == m_autoReturn ? 8 : 0));
    // For example, seven widgets of 80 need 560 + 16 = 576 pixels. A narrower view wraps before
    // index 3, so the first row holds the first two buttons and the check box.
    const int rows = total + 2 * kMargin > w ? 2 : 1;
    // The buttons keep to the bottom but never rise above the list's top, which then gets zero
    // height.
    const int buttonsTop = std::max(top, h - kMargin - rows * kButtonHeight);
    m_list->setGeometry(kMargin, top, std::max(0, w - 2 * kMargin),
                        std::max(0, buttonsTop - kMargin / 2 - top));
    int x = kMargin;
    int y = buttonsTop;
    for (std::size_t i = 0; i < row.size(); ++i) {
        QWidget* widget = row[i];
        const int width =
            std::max(kButtonWidth, widget->sizeHint().width() + (widget == m_autoReturn ? 8 : 0));
        if (rows == 2 && i == 3) {
            x = kMargin;
            y += kButtonHeight;
        }
        widget->setGeometry(x, y, width, kButtonHeight);
        x += width;
    }
}

// No menu opens while the shell is busy or auto-refresh is reading.
void RadioView::popupContextMenu(QPoint globalPos) {
    if (!m_app.shell.busy && !m_app.autoRefresh.reading)
        m_context->exec(globalPos);
}

// Escape from any watched child means Return. Enter in the address box means Go, and Enter in the
// list means Connect.
bool RadioView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (key->key() == Qt::Key_Escape) {
            m_handler(kReturn);
            return true;
        }
        if (watched == m_url && enter) {
            m_handler(kGo);
            return true;
        }
        if (watched == m_list && enter) {
            m_handler(kConnect);
            return true;
        }
        // Auto-repeats are ignored, so holding the key opens only one menu.
        if (watched == m_list && key->key() == Qt::Key_Menu && !key->isAutoRepeat()) {
            popupContextMenu(
                m_list->mapToGlobal(m_list->rowRect(std::max(0, m_list->caretIndex())).center()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RadioView::keyReleaseEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier) {
        // Alt + the underlined letter of a button focuses the list and performs the button's command.
        std::vector<std::pair<QAbstractButton*, int>> buttons;
        if (m_go != nullptr)
            buttons.push_back({m_go, kGo});
        for (std::size_t i = 0; i < m_buttons.size(); ++i)
            buttons.push_back({m_buttons[i], kButtonCommands[i]});
        // Disabled buttons are passed over, so a letter they share with a later enabled button
        // still works. Go is tried first.
        for (const auto& [button, command] : buttons) {
            if (MnemonicKey(button->text()) == event->key() && button->isEnabled()) {
                m_list->setFocus();
                m_handler(command);
                return;
            }
        }
        // The check box is tried last, whether enabled or not. It is toggled before its command,
        // because the command reads the new checked state.
        if (MnemonicKey(m_autoReturn->text()) == event->key()) {
            m_list->setFocus();
            m_autoReturn->toggle();
            m_handler(kAutoReturn);
            return;
        }
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace tarnel
