#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tarnel {

class Application;
class Playlist;

// One choice of the file requester's type list: the text shown and its name patterns ("*.mp3").
struct FileFilter {
    QString text;
    QStringList patterns;
};

// The questions the add commands ask the user: the file and folder requesters and the menu that asks what
// to do with dropped files. The screen's dialog port offers them; tests script them.
class AddDialogPort {
public:
    virtual ~AddDialogPort() = default;
    // Existing files, several at once; empty when the user cancelled.
    virtual QStringList openFiles(const QString& title, const QString& startFolder,
                                  const std::vector<FileFilter>& filters) = 0;
    // An existing folder; empty when the user cancelled.
    virtual QString chooseFolder(const QString& title, const QString& startFolder) = 0;
    // The drop menu at the pointer: 1900..1904, or 0 when nothing was chosen.
    virtual int askDropCommand() = 0;
};

// The playlist view's selection beyond what the model's view port tells.
class PlaylistSelectionPort {
public:
    virtual ~PlaylistSelectionPort() = default;
    // The selected rows, ascending.
    virtual std::vector<int> selectedRows() const = 0;
    virtual void invertSelection() = 0;
};

// The dialog port's add questions, when the screen can ask them (nullptr without a screen).
AddDialogPort* AddDialogsOf(Application& app);
// The view's selection, when a view with a selection is connected.
PlaylistSelectionPort* SelectionOf(Playlist& playlist);

} // namespace tarnel
