/*
 * Builds the autorefresh setup dialog and the adapter through which the core opens it. The dialog
 * edits its own AutoRefreshList copy of the folders. Every change to that list ends in fillList,
 * which rebuilds the list view and calls updateControls to enable the buttons and drops. Each
 * interval is stored as one signed number: the spin box holds its size and the check box its sign.
 * While refresh is on, the check interval may not exceed the refresh interval.
 * AutoRefreshSetupScreen registers itself in autoRefreshRun.setup while it exists, and runs the
 * dialog modally with a folder requester and a guard that refuses OK during a reading.
 */
#include "ui/dialogs/auto_refresh_setup_dialog.h"

#include "app/application.h"
#include "base/modal_operation.h"
#include "ui/ui_text_table.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>

namespace tarnel {

namespace {

// Range of the refresh spin box.
constexpr int kRefreshMin = 10;
constexpr int kRefreshMax = 180;
// Lowest check interval. The highest is the refresh value while refresh is on, and 30 otherwise.
constexpr int kCheckMin = 2;
constexpr int kCheckMaxWithoutRefresh = 30;

// Dialog texts are looked up under "D2400/" followed by the control id.
QString Text(const UiTextTable& texts, const char* id) {
    return texts.text(QStringLiteral("D2400/") + QLatin1String(id));
}

} // namespace

AutoRefreshSetupDialog::AutoRefreshSetupDialog(const UiTextTable& texts, const AutoRefreshSetup& values,
                                               Hooks hooks, QWidget* parent)
    : QDialog(parent), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("d2400"));
    setWindowTitle(Text(texts, "caption"));
    setAcceptDrops(true);
    // The caller's values stay untouched; the edits live in m_list and the controls until values()
    // reads them back.
    m_list.directories = values.directories;

    auto* label = new QLabel(Text(texts, "2400"), this);
    m_view = new QListWidget(this);
    m_view->setObjectName(QStringLiteral("c2400"));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    label->setBuddy(m_view);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_menuTexts = {texts.text(QStringLiteral("M2400/2420")), texts.text(QStringLiteral("M2400/2421")),
                   texts.text(QStringLiteral("M2400/2422"))};
    m_add = new QPushButton(Text(texts, "2420"), this);
    m_add->setObjectName(QStringLiteral("c2420"));
    m_remove = new QPushButton(Text(texts, "2421"), this);
    m_remove->setObjectName(QStringLiteral("c2421"));
    m_removeAll = new QPushButton(Text(texts, "2422"), this);
    m_removeAll->setObjectName(QStringLiteral("c2422"));

    m_refreshOn = new QCheckBox(Text(texts, "2450"), this);
    m_refreshOn->setObjectName(QStringLiteral("c2450"));
    m_refresh = new QSpinBox(this);
    m_refresh->setObjectName(QStringLiteral("c2451"));
    m_refresh->setRange(kRefreshMin, kRefreshMax);
    // The sign becomes the check box: -45 shows 45 unticked. Zero shows unticked and is clamped up
    // to 10.
    m_refresh->setValue(std::abs(values.timerMinutes));
    m_refreshOn->setChecked(values.timerMinutes > 0);
    m_checkOn = new QCheckBox(Text(texts, "2460"), this);
    m_checkOn->setObjectName(QStringLiteral("c2460"));
    m_check = new QSpinBox(this);
    m_check->setObjectName(QStringLiteral("c2461"));
    // The check box and every button exist before this call because updateCheckRange reads
    // m_refreshOn and calls updateControls. The range is set before the value, so refresh on at 20
    // with a stored 25 shows 20.
    m_checkOn->setChecked(values.monitorMinutes > 0);
    updateCheckRange();
    m_check->setValue(std::abs(values.monitorMinutes));

    auto* ok = new QPushButton(Text(texts, "2490"), this);
    ok->setObjectName(QStringLiteral("c2490"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(Text(texts, "2491"), this);
    cancel->setObjectName(QStringLiteral("c2491"));

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_remove);
    listButtons->addWidget(m_removeAll);
    listButtons->addStretch();
    auto* intervals = new QGridLayout;
    intervals->addWidget(m_refreshOn, 0, 0);
    intervals->addWidget(m_refresh, 0, 1);
    intervals->addWidget(new QLabel(Text(texts, "2452"), this), 0, 2);
    intervals->addWidget(m_checkOn, 1, 0);
    intervals->addWidget(m_check, 1, 1);
    intervals->addWidget(new QLabel(Text(texts, "2462"), this), 1, 2);
    intervals->setColumnStretch(3, 1);
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    closeButtons->addWidget(ok);
    closeButtons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_view, 1);
    layout->addLayout(listButtons);
    layout->addLayout(intervals);
    layout->addLayout(closeButtons);
    resize(560, 380);

    connect(m_add, &QPushButton::clicked, this, [this] {
        if (!m_hooks.chooseFolder)
            return;
        QString folder = m_hooks.chooseFolder(m_lastAdded);
        // Trailing slashes are stripped, but a lone "/" is kept.
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // A cancelled requester returns empty, which is ignored, as is a path that is not a
        // folder.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            addFolder(folder);
    });
    // The menu returned by contextMenu lives only for this statement; exec blocks until the menu
    // closes, and the menu is destroyed afterwards.
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu()->exec(m_view->viewport()->mapToGlobal(at)); });
    connect(m_remove, &QPushButton::clicked, this, &AutoRefreshSetupDialog::removeSelected);
    connect(m_removeAll, &QPushButton::clicked, this, &AutoRefreshSetupDialog::removeAll);
    // Toggling refresh or changing its value clamps the check interval again.
    connect(m_refreshOn, &QCheckBox::toggled, this, [this] { updateCheckRange(); });
    connect(m_refresh, &QSpinBox::valueChanged, this, [this] { updateCheckRange(); });
    connect(m_checkOn, &QCheckBox::toggled, this, [this] { updateControls(); });
    connect(ok, &QPushButton::clicked, this, &AutoRefreshSetupDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AutoRefreshSetupDialog::reject);

    // The first folder starts selected; with an empty list nothing is selected.
    fillList(m_list.directories.empty() ? QString() : m_list.directories.front());
}

// The sign carries the check box state: refresh at 30 returns 30 when ticked and -30 when not.
AutoRefreshSetup AutoRefreshSetupDialog::values() const {
    const int refresh = m_refresh->value();
    const int check = m_check->value();
    return {m_list.directories, m_refreshOn->isChecked() ? refresh : -refresh,
            m_checkOn->isChecked() ? check : -check};
}

void AutoRefreshSetupDialog::fillList(const QString& selected) {
    m_view->clear();
    for (const QString& dir : m_list.directories) {
        auto* item = new QListWidgetItem(dir, m_view);
        if (dir == selected) {
            item->setSelected(true);
            m_view->setCurrentItem(item);
        }
    }
    updateControls();
}

void AutoRefreshSetupDialog::addFolder(const QString& folder) {
    // When addDirectory refuses the folder, nothing changes, including the requester's start
    // folder.
    if (!m_list.addDirectory(folder))
        return;
    QString added = folder;
    while (added.size() > 1 && added.endsWith(QLatin1Char('/')))
        added.chop(1);
    // The trimmed path becomes the start folder of the next requester, and fillList selects its
    // line by exact text.
    m_lastAdded = added;
    fillList(added);
}

void AutoRefreshSetupDialog::removeSelected() {
    // Items are erased by their text, so every entry with that text goes.
    for (const QListWidgetItem* item : m_view->selectedItems())
        std::erase(m_list.directories, item->text());
    // After a removal no line is selected.
    fillList({});
}

void AutoRefreshSetupDialog::removeAll() {
    m_list.directories.clear();
    fillList({});
}

std::unique_ptr<QMenu> AutoRefreshSetupDialog::contextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("menu2400"));
    // The buttons are in the same order as m_menuTexts, so the actions are named m2420, m2421 and
    // m2422.
    const std::array<QPushButton*, 3> buttons{m_add, m_remove, m_removeAll};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = buttons[i];
        QAction* action = menu->addAction(m_menuTexts[i]);
        action->setObjectName(QStringLiteral("m%1").arg(2420 + static_cast<int>(i)));
        action->setEnabled(button->isEnabled());
        // Each action clicks its button, so the menu runs the same slots as the buttons. Each
        // action's enabled state is copied from its button when the menu is built.
        connect(action, &QAction::triggered, button, &QPushButton::click);
    }
    return menu;
}

void AutoRefreshSetupDialog::updateCheckRange() {
    const int value = m_check->value();
    // setRange clamps the current value. For example, refresh on at 20 turns a check value of 25
    // into 20, and the 25 is not restored if refresh is later turned off.
    m_check->setRange(kCheckMin, m_refreshOn->isChecked() ? m_refresh->value() : kCheckMaxWithoutRefresh);
    m_check->setValue(value);
    updateControls();
}

void AutoRefreshSetupDialog::updateControls() {
    // When the list reaches kMaxDirectories, both Add and dropping are disabled.
    const bool room = static_cast<int>(m_list.directories.size()) < AutoRefreshList::kMaxDirectories;
    m_add->setEnabled(room);
    setAcceptDrops(room);
    m_remove->setEnabled(!m_list.directories.empty());
    m_removeAll->setEnabled(!m_list.directories.empty());
    m_refresh->setEnabled(m_refreshOn->isChecked());
    m_check->setEnabled(m_checkOn->isChecked());
}

void AutoRefreshSetupDialog::keyPressEvent(QKeyEvent* event) {
    // Delete removes folders only while the list has focus. Other keys, such as Escape and Enter,
    // keep the dialog's default handling.
    if (event->key() == Qt::Key_Delete && m_view->hasFocus()) {
        removeSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AutoRefreshSetupDialog::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; entries that are not folders are filtered out on
    // drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void AutoRefreshSetupDialog::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        // The count is checked again for each URL because each addFolder can add one folder or
        // replace folders that lie inside it.
        if (static_cast<int>(m_list.directories.size()) >= AutoRefreshList::kMaxDirectories)
            break;
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && QFileInfo(path).isDir())
            addFolder(path);
    }
    // The drop is accepted even when no folder was added.
    event->acceptProposedAction();
}

void AutoRefreshSetupDialog::accept() {
    // Without the hook OK always closes; while the hook returns false the dialog stays open.
    if (m_hooks.mayAccept && !m_hooks.mayAccept())
        return;
    QDialog::accept();
}

AutoRefreshSetupScreen::AutoRefreshSetupScreen(Application& app, std::function<QWidget*()> window)
    : m_app(app), m_window(std::move(window)) {
    // The destructor clears the registration only if it still points here, so it leaves a later
    // screen's registration in place.
    m_app.autoRefreshRun.setup = this;
}

AutoRefreshSetupScreen::~AutoRefreshSetupScreen() {
    if (m_app.autoRefreshRun.setup == this)
        m_app.autoRefreshRun.setup = nullptr;
}

bool AutoRefreshSetupScreen::runSetup(AutoRefreshSetup& values) {
    // The texts are loaded on each run, in the language current at that moment.
    UiTextTable texts;
    texts.load(m_app.strings.language());
    AutoRefreshSetupDialog::Hooks hooks;
    hooks.chooseFolder = [this](const QString& start) {
        return m_app.ports.dialogs.chooseFolder(m_app.str(2420), start);
    };
    hooks.mayAccept = [this] { return !m_app.autoRefresh.reading; };
    // The parent comes from the window callback when one is given; otherwise the dialog is a
    // top-level window.
    AutoRefreshSetupDialog dialog(texts, values, std::move(hooks), m_window ? m_window() : nullptr);
    // The ModalOperation is held on application state for the whole of exec.
    const ModalOperation modal(m_app.shell.modalDepth);
    // Cancel leaves `values` untouched and returns false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.values();
    return true;
}

} // namespace tarnel
