#pragma once

#include <QString>

namespace tarnel {

// Moving a file to the desktop's trash (the freedesktop trash: the home trash, or the trash folder at the top
// of the file's own mount), through GIO. A symbolic link is trashed as the link.
enum class TrashResult {
    Trashed,
    NotSupported, // the file's file system has no trash (system mounts such as tmpfs): the file stays
    Failed,       // no permission, gone already, ...: the file stays; `error` says why
};
TrashResult TrashFile(const QString& path, QString& error);

} // namespace tarnel
