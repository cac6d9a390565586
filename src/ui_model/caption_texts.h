#pragma once

#include "base/string_table.h"
#include "ui_model/ports.h"

#include <QString>

namespace tarnel {

// The window caption of a player state; `title` fills the states that show the song ("$"). Playing with no
// song loaded (no title) shows "Tarnel (Playing)".
QString CaptionForState(const StringTable& strings, PlayerState state, const QString& title = {});

// The status text of a player state (the state element's tooltip), "$" filled like the caption.
QString StatusTextForState(const StringTable& strings, PlayerState state, const QString& title = {});

} // namespace tarnel
