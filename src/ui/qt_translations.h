#pragma once

#include "base/string_table.h"

class QCoreApplication;

namespace tarnel {

// Qt's own texts (file dialogs, standard buttons, key names in menus) in the player's language. The
// translator belongs to the application. False when no translation was needed or none was found.
bool InstallQtTranslations(QCoreApplication& app, Language language);

} // namespace tarnel
