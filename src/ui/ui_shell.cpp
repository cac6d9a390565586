/*
 * UiShell owns the main window and the title notice and carries out the core's window, display,
 * menu and dialog requests. attach() has to come before createWindows(); without an application or
 * a window, most calls do nothing. Every dialog runs modally inside a ModalOperation on the depth
 * that modalDepth() picks. SaveFileDialog runs the request's own check before it closes and
 * renames the typed file when the filter changes. FirstPaintNote writes one log line on the
 * window's first paint.
 */
#include "ui/ui_shell.h"

#include "app/application.h"
#include "base/modal_operation.h"
#include "ui/art/artwork.h"
#include "ui/main_window/bottom_panel.h"
#include "ui/main_window/player_tooltips.h"
#include "ui/main_window/song_line.h"
#include "ui/menus/quick_menus.h"
#include "ui/ui_text_table.h"
#include "ui_model/save_file_names.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace tarnel {

namespace {

// Notes in the diagnostic log when the main window is first painted: the end of the start-up as the user
// sees it (the start-up measurements read it). Goes away after that.
class FirstPaintNote final : public QObject {
public:
    // Parented to the window, the note is deleted with the window even if it never sees a paint.
    FirstPaintNote(Application& app, QWidget& window) : QObject(&window), m_app(app) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_app.log(QStringLiteral("  main window painted"));
            // The filter is removed and the object deleted later, not inside its own event
            // handling; returning false lets the paint go on.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    Application& m_app;
};

// Each filter becomes "text (patterns)"; for example text "Playlists" with patterns *.m3u and
// *.pls gives "Playlists (*.m3u *.pls)".
QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList nameFilters;
    for (const FileFilter& f : filters)
        nameFilters.append(f.text + QLatin1String(" (") + f.patterns.join(QLatin1Char(' ')) +
                           QLatin1Char(')'));
    return nameFilters;
}

// A requester for files the program reads, Qt's own widgets (not the desktop's) with the player's own
// filters.
void SetUpFileDialog(QFileDialog& dialog, const std::vector<FileFilter>& filters) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFilters(filters));
}

} // namespace

SaveFileDialog::SaveFileDialog(QWidget* parent, const SaveFileRequest& request)
    : QFileDialog(parent, request.title, request.folder), m_request(request) {
    SetUpFileDialog(*this, request.filters);
    // The request's own check asks before a file is overwritten.
    setOption(QFileDialog::DontConfirmOverwrite);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
    // An index outside the list leaves Qt's default filter selected.
    const QStringList names = nameFilters();
    if (request.filter >= 0 && request.filter < names.size())
        selectNameFilter(names[request.filter]);
    if (!request.name.isEmpty())
        selectFile(request.name);
    // filterIndex gives -1 when the filter cannot be matched; NameForChosenFilter receives that as
    // it is.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        QLineEdit* edit = nameEdit();
        if (edit != nullptr)
            edit->setText(NameForChosenFilter(edit->text(), m_request.filters, filterIndex(filter)));
    });
}

// Qt names a filter by its whole text or, with the details hidden, by the text shown.
int SaveFileDialog::filterIndex(const QString& filter) const {
    // The first index that matches wins; -1 when none does.
    const QStringList names = nameFilters();
    for (int i = 0; i < static_cast<int>(m_request.filters.size()); ++i) {
        if ((i < names.size() && names[i] == filter) ||
            m_request.filters[static_cast<std::size_t>(i)].text == filter)
            return i;
    }
    return -1;
}

QLineEdit* SaveFileDialog::nameEdit() const {
    // The name field is found by object name among the dialog's children; the result is null if no
    // such child exists.
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

int SaveFileDialog::chosenFilter() const {
    return filterIndex(selectedNameFilter());
}

void SaveFileDialog::accept() {
    const QStringList files = selectedFiles();
    // An empty name, "..", or a folder's name: Qt's own handling moves into the folder.
    if (files.isEmpty() || QFileInfo(files.front()).isDir() || nameEdit() == nullptr ||
        nameEdit()->text().trimmed().isEmpty()) {
        QFileDialog::accept();
        return;
    }
    QString path = files.front();
    // A failed check keeps the dialog open with nothing stored; m_chosen is set only after the
    // check passes.
    if (m_request.accept && !m_request.accept(path, chosenFilter()))
        return;
    m_chosen = path;
    // QDialog::accept closes the dialog directly, so QFileDialog's own accept handling does not
    // run a second time.
    QDialog::accept();
}

UiShell::UiShell(MainWindowHooks hooks) : m_hooks(std::move(hooks)) {}

UiShell::~UiShell() = default;

// Without an attached application no window is made and the result is false.
bool UiShell::createWindows() {
    if (m_app == nullptr)
        return false;
    m_window = std::make_unique<MainWindow>(*m_app, m_hooks);
    // The note is parented to the window, so no delete is needed here.
    new FirstPaintNote(*m_app, *m_window); // owned by the window
    return true;
}

void UiShell::showMainWindow(ShowState state) {
    if (!m_window)
        return;
    // The window is placed before it is shown and, on the first non-maximised show, placed again
    // afterwards.
    m_window->PlaceWindow();
    switch (state) {
    case ShowState::MinimisedNoActivate:
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_window->showMinimized();
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    case ShowState::Maximised:
        m_window->showMaximized();
        break;
    case ShowState::Normal:
        m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
        break;
    }
    // The window manager's frame is known only once the window is mapped: place it again with it.
    if (!m_placedAfterShow && state != ShowState::Maximised) {
        m_placedAfterShow = true;
        m_window->PlaceWindow();
    }
}

bool UiShell::isMinimised() const {
    return m_window && m_window->isMinimized();
}

void UiShell::minimiseMainWindow() {
    if (m_window && m_window->isVisible())
        m_window->showMinimized();
}

void UiShell::showPreviousSongs() {
    if (m_window)
        m_window->setPreviousSongsVisible(true);
}

void UiShell::setMainWindowEnabled(bool on) {
    if (m_window)
        m_window->setEnabled(on);
}

void UiShell::destroyWindows() {
    // The title notice goes first, whether or not a window exists.
    m_notice.reset();
    if (!m_window)
        return;
    // Deleting now would free the window while its own handler is still on the stack.
    if (m_window->inHandler()) {
        // A menu item or button of the window started the shut-down: the window goes once its handler
        // has returned.
        m_window->hide();
        // release() takes the window out of the unique_ptr, so deleteLater is then its only owner.
        m_window.release()->deleteLater();
        return;
    }
    m_window.reset();
}

bool UiShell::closeModalWindows() {
    bool any = false;
    // Menus first (a menu may sit above a dialog), then the dialogs from the top down; a few rounds at most,
    // since a widget that refuses to close must not hold the caller.
    for (int round = 0; round < 16; ++round) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            // reject() makes a dialog's exec return Rejected, as the Cancel button would.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        } else {
            break;
        }
        any = true;
    }
    return any;
}

void UiShell::setCaption(const QString& caption) {
    if (!m_window)
        return;
    QString title = caption;
    // Qt reads "[*]" in a title as the modified marker.
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    m_window->setWindowTitle(title);
}

void UiShell::setPlayerState(PlayerState state) {
    if (m_window)
        m_window->showPlayerState(state);
}

void UiShell::spectrumSwitched() {
    if (m_window)
        m_window->applySpectrum();
}

void UiShell::setStatusText(const QString& text) {
    if (m_window)
        m_window->setStatusText(text);
}

void UiShell::volumeChanged() {
    if (m_window)
        m_window->tooltips().volumeChanged();
}

void UiShell::playModeChanged() {
    if (!m_window || m_app == nullptr)
        return;
    m_window->bottomPanel().setRepeatMode(m_app->settings.RepeatMode);
    m_window->tooltips().playModeChanged();
}

void UiShell::showSongLine() {
    if (!m_window || m_app == nullptr)
        return;
    ShowSongLine(*m_app, *m_window);
    // The song information is read once per song.
    const Player& p = m_app->player;
    // The song information is read again when the handle changes or when no song is loaded; the
    // keys are refreshed only for a different handle.
    const std::int32_t handle = p.currentHandle();
    if (handle != m_infoHandle || !p.songLoaded()) {
        const bool otherSong = handle != m_infoHandle;
        m_infoHandle = handle;
        ShowSongInformation(*m_app, *m_window);
        // The soundfont key belongs to the song.
        if (otherSong)
            m_window->tooltips().refreshKeys();
    }
}

void UiShell::showTitleNotice() {
    if (!m_window || m_app == nullptr)
        return;
    const Settings& s = m_app->settings;
    const ShellState& shell = m_app->shell;
    const bool hidden = m_window->isMinimized() || !m_window->isVisible();
    // TitlesWhenMinimized 2 shows the notice always, 1 only while the window is minimised or
    // hidden, and any other value never.
    const bool wanted = s.TitlesWhenMinimized == 2 || (s.TitlesWhenMinimized == 1 && hidden);
    // Nothing new is shown while quitting or while the sound system restarts; a notice already
    // open still gets the current title.
    if (wanted && !shell.quit && shell.playerState != PlayerState::RestartingSoundSystem)
        showTitleNoticeNow();
    else if (m_notice && m_notice->isVisible())
        m_notice->refresh(m_app->player.displayedTitle, TrayPicture(false, m_notice->devicePixelRatioF()));
}

void UiShell::showTitleNoticeNow() {
    if (m_app == nullptr)
        return;
    const Player& p = m_app->player;
    // The full name is used only with ShowFullTitle on, for a non-stream, and when there is a name
    // at all.
    const bool fullPath = m_app->settings.ShowFullTitle && !p.displayedStream && !p.displayedName.isEmpty();
    const QString text = fullPath ? p.displayedName : p.displayedTitle;
    // The notice is made on first use and kept until destroyWindows().
    if (!m_notice)
        m_notice = std::make_unique<TitleNotice>();
    const bool overlapping = p.slotsInUse > 2 && p.songLoaded();
    // Values outside 0..3 are clamped, so 7 gives 3 and -1 gives 0.
    const int edge = std::clamp(m_app->settings.TitlesPosition, 0, 3);
    m_notice->showTitle(text, TrayPicture(overlapping, m_notice->devicePixelRatioF()), NoticeEdge(edge));
}

void UiShell::quickFilesChanged() {
    if (m_window && m_app != nullptr)
        RefreshQuickMenus(*m_app, m_window->menus());
}

void UiShell::soundFontMenuChanged() {
    if (m_window && m_app != nullptr)
        ShowSoundFontMenu(m_app->player.soundFontMenu, m_window->menus());
}

void UiShell::drivesChanged() {
    if (m_window && m_app != nullptr)
        RefreshDriveMenus(*m_app, m_window->menus());
}

int& UiShell::modalDepth() {
    // A reference, so that ModalOperation counts into the application's depth or into the local
    // counter.
    return m_app != nullptr ? m_app->shell.modalDepth : m_unattachedDepth;
}

int UiShell::messageBox(const QString& caption, const QString& text, MessageIcon icon,
                        MessageButtons buttons) {
    // The guard lives until the function returns, so it spans the box's exec.
    const ModalOperation modal(modalDepth());
    QMessageBox box(m_window.get());
    box.setWindowTitle(caption);
    // ShownText turns CR and CR LF into the line breaks the box draws.
    box.setText(ShownText(text));
    switch (icon) {
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::None:
        break;
    }
    switch (buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MessageButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        break;
    }
    // Cancel and every other result, such as closing the box, become kAnswerCancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return kAnswerOk;
    case QMessageBox::Retry:
        return kAnswerRetry;
    case QMessageBox::Yes:
        return kAnswerYes;
    case QMessageBox::No:
        return kAnswerNo;
    default:
        return kAnswerCancel;
    }
}

// This sets the same options as SetUpFileDialog, with multiple selection; cancel gives an empty
// list.
QStringList UiShell::openFiles(const QString& title, const QString& startFolder,
                               const std::vector<FileFilter>& filters) {
    const ModalOperation modal(modalDepth());
    QFileDialog dialog(m_window.get(), title, startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(filters));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString UiShell::openFile(const QString& title, const QString& startFolder,
                          const std::vector<FileFilter>& filters) {
    const ModalOperation modal(modalDepth());
    QFileDialog dialog(m_window.get(), title, startFolder);
    SetUpFileDialog(dialog, filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cancel or an empty selection gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString UiShell::saveFile(const SaveFileRequest& request) {
    const ModalOperation modal(modalDepth());
    SaveFileDialog dialog(m_window.get(), request);
    // chosenPath is filled only when SaveFileDialog::accept let the path through.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenPath();
}

QString UiShell::chooseFolder(const QString& title, const QString& startFolder) {
    const ModalOperation modal(modalDepth());
    // getExistingDirectory returns an empty string on cancel.
    return QFileDialog::getExistingDirectory(m_window.get(), title, startFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

int UiShell::askDropCommand() {
    const ModalOperation modal(modalDepth());
    // Without a window the answer is 0.
    return m_window ? m_window->askDropCommand() : 0;
}

} // namespace tarnel
