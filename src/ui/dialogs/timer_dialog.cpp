/*
 * Edits one timer of app.timers.list: a time of day, a description and an ordered list of at most
 * kMaxShownEvents events, some of which carry a file or folder. Events come from the
 * AvailableTimerEvents list and are added by Add, a double-click, Enter, or a drop of one local
 * file. They are kept in m_events, which the performed list box paints from by row index. Adding,
 * removing or changing a file in m_events is followed by updatePerformedColumns, and adding or
 * removing also by updateButtons, so columns and buttons match the new contents. OK joins
 * everything into one record and stores it only when TimerDialogRefusal allows it.
 */
#include "ui/dialogs/timer_dialog.h"

#include "app/application.h"
#include "config/layer_settings.h"
#include "playlist/add_commands.h"
#include "playlist/formats/playlist_saver.h"
#include "playlist/music_file_types.h"
#include "timers/timer_scheduler.h"
#include "ui/lists/owner_list_box.h"
#include "ui/ui_text_table.h"
#include "ui_model/quick_files.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tarnel {

namespace {

// Base string ids for event names. Most codes use the first range; the volume codes use the
// second.
constexpr int kEventNames = 3700;
constexpr int kVolumeEventNames = 3895;

// A typed "=" would end the description: it becomes ":".
class DescriptionEdit final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Only a key whose text is exactly "=" is replaced. Every other key goes through the normal
    // line-edit handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->text() == QLatin1String("=")) {
            insert(QStringLiteral(":"));
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// These values index kPopups, so their order must match that table.
enum FileKind { kPlaylists = 0, kPresets = 1, kTimerFiles = 2 };

// Menu ids for one quick-file popup: the menu itself, its browse entry, the entry shown when no
// files are found, and the first found file. The remaining found files follow on from that first
// id.
struct PopupInfo {
    int menu;
    int browse;
    int placeholder;
    int firstId;
    QuickFileKind files;
};
constexpr PopupInfo kPopups[] = {{2700, 2700, 2750, 3000, QuickFileKind::Playlists},
                                 {2710, 2710, 2760, 3100, QuickFileKind::Presets},
                                 {2720, 2720, 2770, 3200, QuickFileKind::Timers}};

// True only for an existing file, not a folder, whose name matches a supported music type.
bool IsSong(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && SupportedFileTypes().matches(info.fileName());
}

QString Suffix(const QString& path) {
    // Lowercased so that "TPT" and "tpt" compare alike.
    return QFileInfo(path).suffix().toLower();
}

} // namespace

TimerDialog::TimerDialog(Application& app, const UiTextTable& texts, int index, QWidget* parent)
    : QDialog(parent), m_app(app), m_texts(texts), m_index(index) {
    setObjectName(QStringLiteral("d2700"));
    setWindowTitle(texts.text(QStringLiteral("D2700/caption")));
    const auto text = [&texts](int id) { return texts.text(QStringLiteral("D2700/%1").arg(id)); };
    const auto button = [this, &text](int id) {
        auto* b = new QPushButton(text(id), this);
        b->setObjectName(QStringLiteral("c%1").arg(id));
        // Auto-default is off for every button, so Return goes to OK, the only default button.
        b->setAutoDefault(false);
        return b;
    };

    m_time = new QTimeEdit(this);
    m_time->setObjectName(QStringLiteral("c2700"));
    // Shows hours and minutes only. Seconds are never shown, and apply stores whole minutes.
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_description = new DescriptionEdit(this);
    m_description->setObjectName(QStringLiteral("c2705"));
    auto* timeLabel = new QLabel(text(2702), this);
    timeLabel->setBuddy(m_time);
    auto* descriptionLabel = new QLabel(text(2706), this);
    descriptionLabel->setBuddy(m_description);

    m_available = new OwnerListBox(OwnerListBox::SelectionMode::Single, this);
    m_available->setObjectName(QStringLiteral("c2730"));
    auto* availableLabel = new QLabel(text(2730), this);
    availableLabel->setBuddy(m_available);
    m_performed = new OwnerListBox(OwnerListBox::SelectionMode::Single, this);
    m_performed->setObjectName(QStringLiteral("c2750"));
    auto* performedLabel = new QLabel(text(2750), this);
    performedLabel->setBuddy(m_performed);
    m_add = button(2740);
    m_remove = button(2741);
    m_up = button(2742);
    m_down = button(2743);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("c2760"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_change = button(2761);
    auto* help = button(2780);
    help->setEnabled(false);
    auto* ok = button(2790);
    ok->setDefault(true);
    auto* cancel = button(2791);
    auto* warning = new QLabel(text(2770), this);
    warning->setObjectName(QStringLiteral("c2770"));
    warning->setWordWrap(true);

    const std::vector<AvailableEvent>& available = AvailableTimerEvents();
    m_available->appendRows(static_cast<int>(available.size()));
    // Rows hold no items of their own. The painter looks up each row in AvailableTimerEvents and
    // indents the name by e.indent spaces.
    m_available->setRowPainter([this](QPainter& p, const OwnerListBox::RowInfo& info) {
        const AvailableEvent& e = AvailableTimerEvents()[static_cast<std::size_t>(info.row)];
        if (info.selected) {
            p.fillRect(info.rect, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        p.drawText(info.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString(e.indent, QLatin1Char(' ')) + m_app.str(e.nameId));
    });
    // The widest indented name plus 8 pixels of margin sets the horizontal scroll range.
    int widest = 0;
    for (const AvailableEvent& e : available)
        widest = std::max(widest, fontMetrics().horizontalAdvance(QString(e.indent, QLatin1Char(' ')) +
                                                                  m_app.str(e.nameId)));
    m_available->setHorizontalExtent(widest + 8);
    m_performed->setRowPainter([this](QPainter& p, const OwnerListBox::RowInfo& info) {
        // The row count and m_events can briefly differ, so rows past the end of m_events paint
        // nothing.
        if (info.row >= static_cast<int>(m_events.size()))
            return;
        const Event& e = m_events[static_cast<std::size_t>(info.row)];
        if (info.selected) {
            p.fillRect(info.rect, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(palette().color(QPalette::Text));
        }
        p.drawText(info.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, performedName(e));
        // The file is drawn at m_nameColumn, set by updatePerformedColumns, so every file lines up
        // after the longest name.
        if (EventTakesFile(e.code))
            p.drawText(info.rect.adjusted(m_nameColumn, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, e.file);
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(timeLabel, 0, 0);
    grid->addWidget(m_time, 0, 1);
    grid->addWidget(descriptionLabel, 0, 2);
    grid->addWidget(m_description, 0, 3, 1, 3);
    grid->addWidget(availableLabel, 1, 0, 1, 2);
    grid->addWidget(performedLabel, 1, 3, 1, 3);
    grid->addWidget(m_available, 2, 0, 6, 2);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_up, m_down})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 2, 2, 6, 1);
    grid->addWidget(m_performed, 2, 3, 5, 3);
    grid->addWidget(m_file, 7, 3, 1, 2);
    grid->addWidget(m_change, 7, 5);
    grid->addWidget(warning, 8, 0, 1, 6);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, 9, 0, 1, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    m_available->setMinimumSize(260, 260);
    m_performed->setMinimumSize(300, 240);

    connect(m_add, &QPushButton::clicked, this, [this] { addSelected(); });
    connect(m_available, &OwnerListBox::dblClk, this, [this](int) { addSelected(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(m_performed, &OwnerListBox::dblClk, this, [this](int) { removeSelected(); });
    connect(m_up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { move(+1); });
    connect(m_change, &QPushButton::clicked, this, [this] { changeFile(); });
    connect(m_performed, &OwnerListBox::selChange, this, [this] { selectEvent(m_performed->caretIndex()); });
    // A refused OK keeps the dialog open with the user's entries intact.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (apply())
            done(2790);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });

    const TimerList& list = app.timers.list;
    // An index outside the list means a new timer.
    if (index >= 0 && index < list.count()) {
        const int minutes = list.times[static_cast<std::size_t>(index)];
        // Times are stored as minutes after midnight, so 545 gives 09:05.
        m_time->setTime(QTime(minutes / 60, minutes % 60));
        const QString& record = list.records[static_cast<std::size_t>(index)];
        m_description->setText(TimerDescription(record));
        for (const TimerEvent& e : ParseTimerEvents(record)) {
            // Events in the record beyond kMaxShownEvents are not shown, and apply writes only the
            // shown ones.
            if (static_cast<int>(m_events.size()) == kMaxShownEvents)
                break;
            m_events.push_back({e.code, e.file});
        }
        m_performed->appendRows(static_cast<int>(m_events.size()));
    } else {
        // A new timer starts at the current local time, with seconds dropped.
        const QTime now = app.clock.localNow().time();
        m_time->setTime(QTime(now.hour(), now.minute()));
    }
    // Change stays off until a performed event that takes a file is selected.
    m_change->setEnabled(false);
    updatePerformedColumns();
    updateButtons();
}

QString TimerDialog::performedName(const Event& e) const {
    // Codes 65 to 77 take their names from the volume range. For example, code 70 gives 3965 and
    // code 1 gives 3701.
    return m_app.str(e.code >= 65 && e.code <= 77 ? kVolumeEventNames + e.code : kEventNames + e.code);
}

void TimerDialog::updatePerformedColumns() {
    int names = 0;
    int files = 0;
    for (const Event& e : m_events) {
        names = std::max(names, fontMetrics().horizontalAdvance(performedName(e)));
        if (EventTakesFile(e.code))
            files = std::max(files, fontMetrics().horizontalAdvance(e.file));
    }
    // The column is a 4-pixel left margin, the widest name and a 12-pixel gap. Names 100 wide and
    // files 200 wide give column 116 and extent 320.
    m_nameColumn = 4 + names + 12;
    m_performed->setHorizontalExtent(m_nameColumn + files + 4);
    m_performed->updateRows();
}

void TimerDialog::updateButtons() {
    const int n = static_cast<int>(m_events.size());
    m_add->setEnabled(n < kMaxShownEvents);
    // Drops are refused once the list is full, just as Add is.
    setAcceptDrops(n < kMaxShownEvents);
    m_remove->setEnabled(n >= 1);
    m_up->setEnabled(n >= 2);
    m_down->setEnabled(n >= 2);
    // With no events nothing is selected, so the file line and Change are reset.
    if (n == 0) {
        m_change->setEnabled(false);
        m_file->clear();
    }
}

void TimerDialog::selectEvent(int row) {
    if (row < 0 || row >= static_cast<int>(m_events.size()))
        return;
    // Clearing first ensures that only one row ends up selected.
    m_performed->clearSelection();
    m_performed->setSel(row, true);
    m_performed->setCaretIndex(row);
    m_performed->ensureVisible(row);
    const Event& e = m_events[static_cast<std::size_t>(row)];
    const bool file = EventTakesFile(e.code);
    // An event without a file shows an empty file line and disables Change.
    m_file->setText(file ? e.file : QString());
    m_change->setEnabled(file);
}

void TimerDialog::appendEvent(int code, const QString& file) {
    if (static_cast<int>(m_events.size()) >= kMaxShownEvents)
        return;
    m_events.push_back({code, file});
    m_performed->appendRows(1);
    updatePerformedColumns();
    updateButtons();
    // The new event is selected so that its file shows and Change applies to it.
    selectEvent(static_cast<int>(m_events.size()) - 1);
}

void TimerDialog::addSelected() {
    const int row = m_available->caretIndex();
    const std::vector<AvailableEvent>& available = AvailableTimerEvents();
    // The caret row must also be selected, so a caret resting on an unselected row adds nothing.
    if (static_cast<int>(m_events.size()) >= kMaxShownEvents || row < 0 ||
        row >= static_cast<int>(available.size()) || !m_available->isSelected(row))
        return;
    const int code = available[static_cast<std::size_t>(row)].code;
    // Rows with a negative code add nothing.
    if (code < 0)
        return;
    QString file;
    if (EventTakesFile(code)) {
        file = askFile(code, QString(), m_add);
        // Cancelling the file choice adds no event.
        if (file.isEmpty())
            return;
    }
    appendEvent(code, file);
}

bool TimerDialog::addDroppedFile(const QString& path) {
    if (static_cast<int>(m_events.size()) >= kMaxShownEvents)
        return false;
    const QFileInfo info(path);
    const QString suffix = Suffix(path);
    int code = 0;
    // The first match wins: a folder gives 2, a music file 1, .tps or .ini 80, .tpt 105 and a
    // playlist extension 6. Any other path is refused.
    if (info.isDir())
        code = 2;
    else if (IsSong(path))
        code = 1;
    else if (suffix == QLatin1String("tps") || suffix == QLatin1String("ini"))
        code = 80;
    else if (suffix == QLatin1String("tpt"))
        code = 105;
    else if (IsPlaylistExtension(suffix))
        code = 6;
    if (code == 0)
        return false;
    appendEvent(code, path);
    return true;
}

void TimerDialog::removeSelected() {
    const int row = m_performed->caretIndex();
    if (row < 0 || row >= static_cast<int>(m_events.size()))
        return;
    m_events.erase(m_events.begin() + row);
    const int rows[] = {row};
    m_performed->removeRows(rows);
    updatePerformedColumns();
    updateButtons();
    // The next event moves up into the removed row; if the removed row was the last, the new last
    // row is selected. Removing row 2 of 3 selects row 1.
    if (!m_events.empty())
        selectEvent(std::min(row, static_cast<int>(m_events.size()) - 1));
}

void TimerDialog::move(int by) {
    const int row = m_performed->caretIndex();
    const int to = row + by;
    // Moving the first event up or the last event down does nothing.
    if (row < 0 || to < 0 || to >= static_cast<int>(m_events.size()))
        return;
    std::swap(m_events[static_cast<std::size_t>(row)], m_events[static_cast<std::size_t>(to)]);
    // The caret follows the moved event, so repeated presses keep moving the same one.
    selectEvent(to);
    m_performed->updateRows();
}

void TimerDialog::changeFile() {
    const int row = m_performed->caretIndex();
    if (row < 0 || row >= static_cast<int>(m_events.size()))
        return;
    Event& e = m_events[static_cast<std::size_t>(row)];
    if (!EventTakesFile(e.code))
        return;
    const QString file = askFile(e.code, e.file, m_change);
    // An empty answer, whether from a cancel or a file of the wrong type, keeps the old file.
    if (file.isEmpty())
        return;
    e.file = file;
    updatePerformedColumns();
    selectEvent(row);
}

QString TimerDialog::chooseFromPopup(int kind, QWidget* anchor) {
    // kind must be one of the FileKind values.
    const PopupInfo& info = kPopups[kind];
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("menu%1").arg(info.menu));
    const auto item = [&](int id) {
        QAction* a = menu.addAction(m_texts.text(QStringLiteral("M%1/%2").arg(info.menu).arg(id)));
        a->setObjectName(QStringLiteral("m%1").arg(id));
        a->setData(id);
        return a;
    };
    // Browsing is disabled in secure mode, but the quick files from the documents folder are still
    // offered.
    item(info.browse)->setEnabled(!m_app.shell.secure);
    if (kind == kPlaylists)
        item(2751);
    const QString folder = m_app.locations.documentsFolder;
    const QStringList names = ScanQuickFiles(m_app, folder, info.files);
    for (qsizetype i = 0; i < names.size(); ++i) {
        QAction* a = menu.addAction(names[i]);
        a->setObjectName(QStringLiteral("m%1").arg(info.firstId + i));
        a->setData(static_cast<int>(info.firstId + i));
    }
    if (names.isEmpty())
        item(info.placeholder)->setEnabled(false);
    // The menu opens at the anchor button's bottom-left corner.
    const QAction* chosen = menu.exec(anchor->mapToGlobal(anchor->rect().bottomLeft()));
    if (chosen == nullptr)
        return {};
    const int id = chosen->data().toInt();
    // For a found file, with firstId 3000, id 3002 gives the third name joined to the documents
    // folder.
    if (id >= info.firstId && id < info.firstId + names.size())
        return QDir(folder).filePath(names[id - info.firstId]);
    // Any other entry, such as 2751 or the placeholder, gives an empty answer.
    if (id != info.browse)
        return {};
    DialogPort& dialogs = m_app.ports.dialogs;
    QString answer;
    if (kind == kPlaylists) {
        QStringList patterns;
        for (const QString& extension : PlaylistExtensions())
            patterns.append(QLatin1String("*.") + extension);
        answer =
            dialogs.openFile(m_app.str(1220), m_app.playlist.file.lastDialogFolder,
                             {FileFilter{Fill(m_app.str(1225), {{u"$X", patterns.join(u';')}}), patterns}});
        // The playlist and timer folders are remembered for the next browse. The preset dialog
        // always starts without a folder.
        if (!answer.isEmpty())
            m_app.playlist.file.lastDialogFolder = QFileInfo(answer).absolutePath();
    } else if (kind == kPresets) {
        answer = dialogs.openFile(m_app.str(1650), QString(),
                                  {FileFilter{m_app.str(1655), {QStringLiteral("*.tps")}},
                                   FileFilter{m_app.str(1656), {QStringLiteral("*.ini")}}});
    } else {
        answer = dialogs.openFile(m_app.str(1600), m_app.timers.folder,
                                  {FileFilter{m_app.str(1605), {QStringLiteral("*.tpt")}}});
        if (!answer.isEmpty())
            m_app.timers.folder = QFileInfo(answer).absolutePath();
    }
    return answer;
}

// Only the folder case starts from the current value. The others start from remembered folders or
// the popup. Each case returns an empty string when the choice is cancelled or does not fit the
// event's code.
QString TimerDialog::askFile(int code, const QString& current, QWidget* anchor) {
    DialogPort& dialogs = m_app.ports.dialogs;
    Playlist& pl = m_app.playlist;
    QString answer;
    switch (code) {
    case 1: {
        // In secure mode there is no way to pick a song.
        if (m_app.shell.secure)
            return {};
        QStringList patterns;
        for (const QString& extension : EngineFileTypes())
            patterns.append(QLatin1String("*.") + extension);
        answer =
            dialogs.openFile(m_app.str(1200), pl.lastAddFilesFolder,
                             {FileFilter{Fill(m_app.str(1201), {{u"$", patterns.join(u';')}}), patterns}});
        // This also rejects a cancelled dialog, since an empty path is not a file.
        if (!IsSong(answer))
            return {};
        pl.lastAddFilesFolder = QFileInfo(answer).absolutePath();
        return answer;
    }
    case 2: {
        answer = dialogs.chooseFolder(m_app.str(1210), current.isEmpty() ? pl.lastAddDirectory : current);
        // Trailing slashes are stripped, but a lone "/" is kept.
        while (answer.size() > 1 && answer.endsWith(QLatin1Char('/')))
            answer.chop(1);
        if (!QFileInfo(answer).isDir())
            return {};
        pl.lastAddDirectory = answer;
        return answer;
    }
    case 3:
    case 6:
    case 11:
        answer = chooseFromPopup(kPlaylists, anchor);
        // Codes 3 and 6 also refuse a folder with a playlist extension; code 11 accepts one.
        if (!IsPlaylistExtension(Suffix(answer)) || ((code == 3 || code == 6) && QFileInfo(answer).isDir()))
            return {};
        return answer;
    case 79:
    case 80:
        answer = chooseFromPopup(kPresets, anchor);
        // A .tps file fits both 79 and 80, but an .ini file fits only 80.
        return Suffix(answer) == QLatin1String("tps") ||
                       (code == 80 && Suffix(answer) == QLatin1String("ini"))
                   ? answer
                   : QString();
    default:
        answer = chooseFromPopup(kTimerFiles, anchor);
        // Every other code takes a .tpt timer file.
        return Suffix(answer) == QLatin1String("tpt") ? answer : QString();
    }
}

bool TimerDialog::apply() {
    const QTime time = m_time->time();
    const int minutes = time.hour() * 60 + time.minute();
    const QString description = m_description->text();
    // A nonzero refusal is the string id of the reason, shown in a message box titled by string
    // 2740.
    if (const int refusal = TimerDialogRefusal(m_app.timers.list, m_index, minutes, description,
                                               static_cast<int>(m_events.size()), MinuteOfDay(m_app))) {
        QMessageBox box(QMessageBox::Information, m_app.str(2740), m_app.str(refusal), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("timerRefusal"));
        box.exec();
        return false;
    }
    // The record is the description, "=", then the events joined by "|". Each event is its code,
    // followed by "," and the path when it takes a file. If event 2 takes a file and event 5 does
    // not, "Wake" with those events gives "Wake=2,/music|5".
    QString record = description + QLatin1Char('=');
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        if (i > 0)
            record += QLatin1Char('|');
        record += QString::number(m_events[i].code);
        if (EventTakesFile(m_events[i].code))
            record += QLatin1Char(',') + m_events[i].file;
    }
    TimerList& list = m_app.timers.list;
    // putTimer can place the timer at another position, so irIndex follows it when it pointed at
    // this timer.
    const bool wasIr = m_index >= 0 && m_index == list.irIndex;
    const int at = list.putTimer(m_index, minutes, record, false);
    if (wasIr)
        list.irIndex = at;
    RefreshTimers(m_app);
    return true;
}

void TimerDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed, so only Cancel closes the dialog without saving.
    if (event->key() == Qt::Key_Escape)
        return;
    // Return in the available list adds the event instead of pressing OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_available->hasFocus()) {
        addSelected();
        return;
    }
    if (event->key() == Qt::Key_Delete && m_performed->hasFocus()) {
        removeSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TimerDialog::dragEnterEvent(QDragEnterEvent* event) {
    // Only a single local file or folder is accepted while dragging.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().size() == 1 &&
        event->mimeData()->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void TimerDialog::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drop is accepted only if its path maps to an event and the list has room.
    if (urls.size() == 1 && urls.front().isLocalFile() && addDroppedFile(urls.front().toLocalFile()))
        event->acceptProposedAction();
}

} // namespace tarnel
