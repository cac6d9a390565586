#pragma once

#include "base/string_table.h"
#include "ui_model/ports.h"

#include <QString>

namespace tarnel {

// The window caption of a player state; `title` fills the states that show the song ("$").
QString CaptionForState(const StringTable& strings, PlayerState state, const QString& title = {});

} // namespace tarnel
