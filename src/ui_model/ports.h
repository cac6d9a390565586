#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tarnel {

// The player state index: chooses the window caption, the tray tooltip and the window icon, and is reported
// to remote clients.
enum class PlayerState {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Starting = 3,
    RestartingSoundSystem = 4,
    Quitting = 5,
    DeletingFiles = 6,
    ReadingFiles = 7,
    Fading = 8,
    TooManySongs = 9,
    LoadingSong = 10,
    Connecting = 11,
    RemovingDevices = 12,
};

// Title, time and state displays of the main window. The player tells them what changed; they read the rest
// from the application.
class DisplayPort {
public:
    virtual ~DisplayPort() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setPlayerState(PlayerState state) = 0;
    virtual void setStatusText(const QString& text) = 0;

    virtual void songTimeChanged() = 0;  // the position moved: the time display
    virtual void songTitleChanged() = 0; // repaint the title display
    // Nothing plays any more: clear the song information, repaint the end-song button and the position bar.
    virtual void songInfoCleared() = 0;
    virtual void streamInfoChanged() = 0; // the stream delivered: its song information (title changes)
    virtual void showTitleNotice() = 0;   // a song (re)starts audibly
    virtual void volumeChanged() = 0;     // the volume picture and its tooltip
    virtual void playModeChanged() = 0;   // repeat or intro mode changed: the play-mode picture and tooltip
    virtual void highlightEndSong(bool on) = 0; // the End song button during the MiniDisk pause
    virtual void spectrumSwitched() {}          // the analyzer was switched on or off
    virtual void titleNoticeRequested() {}      // the show-title key: the notice whatever the setting
};

// The menus whose entries change while the player runs.
class MenuPort {
public:
    virtual ~MenuPort() = default;
    virtual void quickFilesChanged() = 0;    // re-read the playlist, preset and timer file menus
    virtual void soundFontMenuChanged() = 0; // the MIDI-instrument list was read again
    virtual void drivesChanged() {}          // the detected drives changed: the Refresh drive content menus
    virtual void popupSoundFontMenu() = 0;   // show the MIDI-instrument menu at the mouse
};

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
// Answers keep the classic numbering that the dialogs' callers compare with.
enum MessageAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerRetry = 4, kAnswerYes = 6, kAnswerNo = 7 };

// One choice of a file requester's type list: the text shown and its name patterns ("*.mp3").
struct FileFilter {
    QString text;
    QStringList patterns;
};

// What a save-file requester asks. It starts in `folder` with `name` in its name field and the filter
// `filter` chosen. On OK, `accept` gets the chosen path and the filter then chosen; it may change the path
// (an extension added) and returns false to keep the requester open (a refused or not overwritten file).
struct SaveFileRequest {
    QString title;
    QString folder;
    QString name;
    std::vector<FileFilter> filters;
    int filter = 0;
    std::function<bool(QString& path, int filter)> accept;
};

// Message boxes and modal dialogs. A screen that cannot ask answers the file and folder requesters and the
// drop menu as if the user cancelled.
class DialogPort {
public:
    virtual ~DialogPort() = default;
    virtual int messageBox(const QString& caption, const QString& text, MessageIcon icon,
                           MessageButtons buttons) = 0;
    // Existing files, several at once; empty when the user cancelled.
    virtual QStringList openFiles(const QString& /*title*/, const QString& /*startFolder*/,
                                  const std::vector<FileFilter>& /*filters*/) {
        return {};
    }
    // One existing file; empty when the user cancelled.
    virtual QString openFile(const QString& /*title*/, const QString& /*startFolder*/,
                             const std::vector<FileFilter>& /*filters*/) {
        return {};
    }
    // A file to write, as `accept` let it through; empty when the user cancelled.
    virtual QString saveFile(const SaveFileRequest& /*request*/) { return {}; }
    // An existing folder; empty when the user cancelled.
    virtual QString chooseFolder(const QString& /*title*/, const QString& /*startFolder*/) { return {}; }
    // The menu that asks what to do with dropped files, at the pointer: 1900..1904, or 0 for nothing.
    virtual int askDropCommand() { return 0; }
    // The options dialog, modal, with the caption given.
    virtual void showOptions(const QString& /*caption*/) {}
};

// How the main window is shown at start-up.
enum class ShowState { Normal = 0, MinimisedNoActivate = 1, Maximised = 2 };

// The main window's life: created at start-up, destroyed by the shut-down sequence.
class WindowPort {
public:
    virtual ~WindowPort() = default;
    virtual bool createWindows() = 0;
    virtual bool windowsExist() const = 0;
    virtual void showMainWindow(ShowState state) = 0;
    virtual bool isMinimised() const = 0;
    virtual void minimiseMainWindow() = 0;
    virtual void setMainWindowEnabled(bool on) = 0;
    virtual void destroyWindows() = 0;
    // Opens the list of previously played songs beside the playlist, with the newest selected.
    virtual void showPreviousSongs() = 0;
    // Closes open menus and answers open dialogs with Cancel; whether any was open. Their nested loops end
    // when control returns to them.
    virtual bool closeModalWindows() { return false; }
};

} // namespace tarnel
