#pragma once

#include "base/string_table.h"

#include <QString>

namespace tarnel {

// The short help printed by --help.
QString UsageText(Language language);
// The line printed by --version.
QString VersionText();

} // namespace tarnel
