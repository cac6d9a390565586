#pragma once

#include "ui/main_window/main_window.h"
#include "ui/main_window/title_notice.h"
#include "ui_model/ports.h"

#include <QFileDialog>
#include <functional>
#include <memory>

class QLineEdit;

namespace tarnel {

// The save-file requester: Qt's own widgets with the request's filters; OK runs the request's check, which
// may keep it open. Choosing another filter takes another filter's extension off the typed name.
class SaveFileDialog final : public QFileDialog {
public:
    SaveFileDialog(QWidget* parent, const SaveFileRequest& request);
    // The path the check let through; empty until then.
    QString chosenPath() const { return m_chosen; }
    QLineEdit* nameEdit() const;
    int chosenFilter() const;

protected:
    void accept() override;

private:
    int filterIndex(const QString& filter) const;

    SaveFileRequest m_request;
    QString m_chosen;
};

// The widgets side of the core's ports: owns the main window and shows what the core reports.
class UiShell final : public WindowPort, public DisplayPort, public DialogPort, public MenuPort {
public:
    explicit UiShell(MainWindowHooks hooks);
    ~UiShell() override;

    // The run the windows show; must be given before the start-up creates them.
    void attach(Application& app) { m_app = &app; }

    // WindowPort
    bool createWindows() override;
    bool windowsExist() const override { return m_window != nullptr; }
    void showMainWindow(ShowState state) override;
    bool isMinimised() const override;
    void minimiseMainWindow() override;
    void setMainWindowEnabled(bool on) override;
    void showPreviousSongs() override;
    void destroyWindows() override;
    bool closeModalWindows() override;

    // DisplayPort
    void setCaption(const QString& caption) override;
    void setPlayerState(PlayerState state) override;
    void setStatusText(const QString& text) override;
    // The song display and the position bar show the song that is heard.
    void songTimeChanged() override { showSongLine(); }
    void songTitleChanged() override { showSongLine(); }
    void songInfoCleared() override { showSongLine(); }
    void streamInfoChanged() override {}
    void showTitleNotice() override;
    void volumeChanged() override;
    void playModeChanged() override;
    void highlightEndSong(bool) override {}
    void spectrumSwitched() override;
    void titleNoticeRequested() override { showTitleNoticeNow(); }

    // MenuPort: the run-time menu lists follow the documents folder and the engine's soundfonts.
    void quickFilesChanged() override;
    void soundFontMenuChanged() override;
    void drivesChanged() override;
    void popupSoundFontMenu() override {}

    // DialogPort
    int messageBox(const QString& caption, const QString& text, MessageIcon icon,
                   MessageButtons buttons) override;

    // The add commands' questions
    QStringList openFiles(const QString& title, const QString& startFolder,
                          const std::vector<FileFilter>& filters) override;
    QString openFile(const QString& title, const QString& startFolder,
                     const std::vector<FileFilter>& filters) override;
    QString saveFile(const SaveFileRequest& request) override;
    QString chooseFolder(const QString& title, const QString& startFolder) override;
    int askDropCommand() override;
    void showOptions(const QString& caption) override {
        if (m_showOptions)
            m_showOptions(caption);
    }
    // Who opens the options dialog (the wiring); without one the command does nothing.
    void setOptionsOpener(std::function<void(const QString&)> open) { m_showOptions = std::move(open); }

    MainWindow* mainWindow() const { return m_window.get(); }
    TitleNotice* titleNotice() const { return m_notice.get(); }
    // The notice's text and picture for what is heard now.
    void showTitleNoticeNow();

private:
    void showSongLine();

    MainWindowHooks m_hooks;
    std::function<void(const QString&)> m_showOptions;
    // Questions asked before the application is attached count nowhere.
    int& modalDepth();

    Application* m_app = nullptr;
    int m_unattachedDepth = 0;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<TitleNotice> m_notice;
    bool m_placedAfterShow = false;
    std::int32_t m_infoHandle = -1; // the song whose information is shown
};

} // namespace tarnel
