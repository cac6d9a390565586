/*
 * Builds the Timers view: an icon, a caption holding the local time, a multi-select owner-drawn
 * list with one line per timer, five buttons, two bar menus, a context menu and a close button.
 * Each control reports a command number through m_handler. Each row is the tab-separated string
 * from TimerViewLine, with its cells placed at x positions that computeColumns measures over all
 * timers. refill rebuilds the rows and then recomputes the columns and the enabled states. Keys
 * come in through the event filter on the list and the buttons, and through keyReleaseEvent for
 * Alt mnemonics.
 */
#include "ui/views/timers_view.h"

#include "app/application.h"
#include "timers/timer_scheduler.h"
#include "ui/lists/owner_list_box.h"
#include "ui/ui_text_table.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTime>
#include <QToolButton>
#include <algorithm>

namespace tarnel {

namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kIconSize = 32;
constexpr int kColumnGap = 12;
// Button i shows text 2605 + i and sends kCommands[i], so the two must stay in step: button 0
// shows text 2605 and sends 2600.
constexpr int kFirstButtonText = 2605;
constexpr int kCommands[] = {2600, 2601, 2602, 2603, 2604};

// The local time as the desktop's locale writes it, without a time zone.
QString LocaleTime(const QTime& time) {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    // Strips the time zone letter from the locale's long format and trims the space left behind,
    // so a format such as "HH:mm:ss t" becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}

} // namespace

TimersView::TimersView(Application& app, const UiTextTable& texts, CommandHandler handler, QWidget* parent)
    : QWidget(parent), m_app(app), m_handler(std::move(handler)) {
    setObjectName(QStringLiteral("view2"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("c2601"));
    const QIcon picture = QIcon::fromTheme(QStringLiteral("alarm-symbolic"),
                                           style()->standardIcon(QStyle::SP_MessageBoxInformation));
    icon->setPixmap(picture.pixmap(kIconSize, kIconSize));
    icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("c2600"));
    m_list = new OwnerListBox(OwnerListBox::SelectionMode::Extended, this);
    m_list->setObjectName(QStringLiteral("c2610"));
    m_caption->setBuddy(m_list);
    for (int i = 0; i < 5; ++i) {
        auto* button = new QPushButton(app.str(kFirstButtonText + i), this);
        button->setObjectName(QStringLiteral("c%1").arg(kFirstButtonText + i));
        // Drops the shortcut Qt derives from the text's underlined letter, so Alt + letter goes
        // through keyReleaseEvent, which also moves focus to the list.
        button->setShortcut(QKeySequence());
        button->setAutoDefault(false);
        const int command = kCommands[i];
        connect(button, &QPushButton::clicked, this, [this, command] { m_handler(command); });
        // Filtering the buttons' keys lets Escape and Alt+Up/Down work while a button has focus.
        button->installEventFilter(this);
        m_buttons.push_back(button);
    }

    m_barMenus.append(buildMenu(texts.text(QStringLiteral("M2600/P0")), {2608, 2609}, texts));
    m_barMenus.append(buildMenu(texts.text(QStringLiteral("M2600/P1")), {2600, 2601, 2602, 2603}, texts));
    m_barMenus[0]->setObjectName(QStringLiteral("menu2600/P0"));
    m_barMenus[1]->setObjectName(QStringLiteral("menu2600/P1"));
    m_context = buildMenu(QString(), {2600, 2601, 2602, 2603, 2608, 2609}, texts);
    m_context->setObjectName(QStringLiteral("menu2610"));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("m2699"));
    m_close->setText(texts.text(QStringLiteral("M2600/2699")));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, [this] { m_handler(2699); });

    m_list->setRowPainter([this](QPainter& p, const OwnerListBox::RowInfo& info) {
        // Rows beyond the current timer count are left blank.
        if (info.row >= m_app.timers.list.count())
            return;
        if (info.selected) {
            p.fillRect(info.rect, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        const QStringList cells = TimerViewLine(m_app, info.row).split(QLatin1Char('\t'));
        for (qsizetype c = 0; c < cells.size(); ++c) {
            // Cell 0 starts at 4 px and cell c from 1 on starts at m_columns[c - 1], so any fifth
            // or later cell is drawn at the fourth cell's x.
            const int x = c == 0 ? 4 : m_columns[static_cast<std::size_t>(std::min<qsizetype>(c, 3) - 1)];
            p.drawText(info.rect.adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, cells[c]);
        }
        if (info.focused) {
            p.setPen(palette().color(QPalette::Text));
            p.drawRect(info.rect.adjusted(0, 0, -1, -1));
        }
    });
    // A double-click edits only when the list has rows; the clicked index isn't passed on, since
    // command 2601 reads the anchor.
    connect(m_list, &OwnerListBox::dblClk, this, [this](int) {
        if (m_list->count() > 0)
            m_handler(2601);
    });
    m_list->installEventFilter(this);
    setFocusProxy(m_list);
    updateClock();
    refill();
}

QMenu* TimersView::buildMenu(const QString& name, const std::vector<int>& ids, const UiTextTable& texts) {
    auto* menu = new QMenu(name, this);
    for (int id : ids) {
        // A separator goes before Load (2608) only after earlier items, so the File bar menu
        // starts without one while the context menu has one between Remove all and Load.
        if (id == 2608 && !menu->isEmpty())
            menu->addSeparator();
        QAction* action = menu->addAction(texts.text(QStringLiteral("M2600/%1").arg(id)));
        action->setObjectName(QStringLiteral("m%1").arg(id));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { m_handler(id); });
    }
    return menu;
}

void TimersView::refill() {
    const int count = m_app.timers.list.count();
    // The old anchor is clamped into the new range: anchor 5 with 3 timers left selects row 2, and
    // with no earlier selection row 0 is chosen.
    const int anchor = std::clamp(m_list->anchor(), 0, std::max(0, count - 1));
    const bool hadSelection = m_list->selCount() > 0;
    m_list->clear();
    m_list->appendRows(count);
    if (count > 0) {
        const int row = hadSelection ? anchor : 0;
        m_list->setSel(row, true);
        m_list->setCaretIndex(row);
        m_list->setAnchor(row);
    }
    computeColumns();
    updateButtons();
    m_list->updateRows();
}

void TimersView::computeColumns() {
    const QFontMetrics metrics(m_list->font());
    std::vector<int> widths(4, 0);
    int widest = 0;
    // Each column's width is the widest text of that cell over all timers; cells past the fourth
    // are not measured.
    for (int i = 0; i < m_app.timers.list.count(); ++i) {
        const QStringList cells = TimerViewLine(m_app, i).split(QLatin1Char('\t'));
        for (qsizetype c = 0; c < cells.size() && c < 4; ++c)
            widths[static_cast<std::size_t>(c)] =
                std::max(widths[static_cast<std::size_t>(c)], metrics.horizontalAdvance(cells[c]));
    }
    m_columns.assign(3, 0);
    int x = 4;
    for (std::size_t c = 0; c < 3; ++c) {
        // Each column starts after the previous column's widest cell plus a 12 px gap: widths 50,
        // 30 and 40 give x = 66, 108 and 160.
        x += widths[c] + kColumnGap;
        m_columns[c] = x;
    }
    // The scroll width is the last column's start plus its widest cell plus 4 px.
    widest = x + widths[3] + 4;
    m_list->setHorizontalExtent(widest);
}

void TimersView::updateButtons() {
    const bool blocked = m_app.shell.busy || m_app.timers.busy || m_busy;
    const bool any = !m_app.timers.list.empty();
    const bool canAdd = !m_app.timers.list.full() && !blocked;
    const bool canEdit = any && !blocked;
    m_buttons[0]->setEnabled(canAdd);
    // Buttons 1 to 3 share canEdit, and button 4 (Return) is never disabled here.
    for (int i = 1; i < 4; ++i)
        m_buttons[static_cast<std::size_t>(i)]->setEnabled(canEdit);
    const auto enableItems = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            const int id = a->data().toInt();
            // Actions with data 0, such as separators, are skipped; Load only needs the view
            // unblocked, and Save also needs timers, both outside secure mode.
            if (id != 0)
                a->setEnabled(id == 2600   ? canAdd
                              : id == 2608 ? !blocked && !m_app.shell.secure
                              : id == 2609 ? canEdit && !m_app.shell.secure
                                           : canEdit);
        }
    };
    for (QMenu* menu : m_barMenus) {
        // A blocked view greys the whole bar menu as well as its items.
        menu->menuAction()->setEnabled(!blocked);
        enableItems(menu);
    }
    enableItems(m_context);
}

void TimersView::setBusy(bool busy) {
    m_busy = busy;
    updateButtons();
}

void TimersView::updateClock() {
    m_caption->setText(ShownText(Fill(m_app.str(2600), {{u"$", LocaleTime(m_app.clock.localNow().time())}})));
}

std::vector<int> TimersView::selectedTimers() const {
    return m_list->selItems();
}

int TimersView::anchorTimer() const {
    const int anchor = m_list->anchor();
    // Returns -1 unless the anchor lies inside the list and is selected.
    return anchor >= 0 && anchor < m_list->count() && m_list->isSelected(anchor) ? anchor : -1;
}

void TimersView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int captionX = kMargin + kIconSize + kMargin;
    // The caption is at least as tall as the icon.
    const int captionHeight = std::max(kIconSize, m_caption->sizeHint().height());
    m_caption->setGeometry(captionX, kMargin, std::max(0, w - captionX - kMargin), captionHeight);
    const int listTop = kMargin + captionHeight + kMargin / 2;
    // The buttons sit at the bottom but never above the list's top, and the list's height stops at
    // 0 when the view is too short.
    const int buttonsTop = std::max(listTop, h - kMargin - kButtonHeight);
    m_list->setGeometry(kMargin, listTop, std::max(0, w - 2 * kMargin),
                        std::max(0, buttonsTop - kMargin - listTop));
    // 80 pixels each, wider where a translation needs it.
    int x = kMargin;
    for (QPushButton* button : m_buttons) {
        const int width = std::max(kButtonWidth, button->sizeHint().width());
        button->setGeometry(x, buttonsTop, width, kButtonHeight);
        x += width;
    }
}

void TimersView::popupContextMenu(QPoint globalPos) {
    if (!m_app.timers.busy)
        m_context->exec(globalPos);
}

bool TimersView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape returns from the list or from any button, while Delete removes only from the list
        // and only without modifiers.
        if (key->key() == Qt::Key_Escape) {
            m_handler(2604);
            return true;
        }
        if (watched == m_list && key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            m_handler(2602);
            return true;
        }
        if (watched == m_list && key->key() == Qt::Key_Menu && !key->isAutoRepeat()) {
            // The Menu key opens the context menu at the centre of the caret row.
            popupContextMenu(m_list->mapToGlobal(m_list->rowRect(m_list->caretIndex()).center()));
            return true;
        }
        if ((key->modifiers() & Qt::AltModifier) &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            m_list->setFocus();
            return true;
        }
    } else if (watched == m_list && event->type() == QEvent::ContextMenu) {
        popupContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TimersView::keyReleaseEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::AltModifier) {
        // Alt + the underlined letter of a button focuses the list and performs the button's command.
        for (std::size_t i = 0; i < m_buttons.size(); ++i) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(m_buttons[i]->text());
            // Only enabled buttons answer, and the first button whose underlined letter matches
            // wins.
            if (!mnemonic.isEmpty() && mnemonic[0].key() == event->key() && m_buttons[i]->isEnabled()) {
                m_list->setFocus();
                m_handler(kCommands[i]);
                return;
            }
        }
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace tarnel
