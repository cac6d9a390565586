/*
 * Decides whether a save requester may close on a path. It completes the extension, accepts a file
 * that does not exist yet, refuses one it may not write, and otherwise asks before overwriting.
 * The bool fits SaveFileRequest::accept, and the completed name goes back through path.
 */
#include "ui_model/save_target.h"

#include "app/application.h"
#include "ui_model/save_file_names.h"

#include <QFileInfo>

namespace tarnel {

namespace {
constexpr int kFileExistsCaption = 1270;
constexpr int kOverwriteQuestion = 1271;
constexpr int kNoWritePermissionCaption = 1272;
constexpr int kNoWritePermission = 1273;
} // namespace

bool AcceptSaveTarget(Application& app, QString& path, const std::vector<FileFilter>& filters, int filter) {
    path = CompleteSaveName(path, filters, filter);
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    DialogPort& dialogs = app.ports.dialogs;
    // A folder, a hidden file, or one without the owner's write bit is refused with a warning.
    // Returning false keeps the requester open.
    if (info.isDir() || info.isHidden() || !(info.permissions() & QFileDevice::WriteOwner)) {
        dialogs.messageBox(app.str(kNoWritePermissionCaption),
                           app.str(kNoWritePermission).replace(QLatin1String("$F"), path),
                           MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    // Only an OK answer accepts. Cancel or a closed box keeps the requester open.
    return dialogs.messageBox(app.str(kFileExistsCaption),
                              app.str(kOverwriteQuestion).replace(QLatin1String("$F"), path),
                              MessageIcon::Question, MessageButtons::OkCancel) == kAnswerOk;
}

} // namespace tarnel
