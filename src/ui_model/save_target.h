#pragma once

#include "ui_model/ports.h"

#include <QString>
#include <vector>

namespace tarnel {

class Application;

// A file name the save requester may close with: the extension completed, an existing file that may not
// be written (read-only, hidden, or a folder of that name) refused, any other existing file overwritten
// only when the user agrees.
bool AcceptSaveTarget(Application& app, QString& path, const std::vector<FileFilter>& filters, int filter);

} // namespace tarnel
