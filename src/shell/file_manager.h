#pragma once

#include <QString>

namespace tarnel {

// Show in file manager: the desktop's file manager opens the file's folder with the file selected
// (org.freedesktop.FileManager1); without one, the folder opens with the desktop's default handler.
void ShowInFileManager(const QString& path);

// Opens a local file with the desktop's handler for its type (a help page in the browser); false when the
// handler (xdg-open) could not be started.
bool OpenWithDesktop(const QString& path);

} // namespace tarnel
