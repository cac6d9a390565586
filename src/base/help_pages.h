#pragma once

#include "base/string_table.h"

#include <QString>

namespace tarnel {

// A page of the help folder in the language the player speaks: German pages sit in the folder's "de"
// subfolder; a page without a German version is shown in English.
QString HelpPagePath(const QString& helpFolder, Language language, const QString& page);

} // namespace tarnel
