#pragma once

#include "app/application.h"

namespace tarnel {

// The window caption of a player state; `title` fills the states that show the song ("$").
QString CaptionForState(const StringTable& strings, PlayerState state, const QString& title = {});

// Sets the player state and refreshes the caption.
void SetPlayerState(Application& app, PlayerState state, const QString& title = {});

// The busy state greys the menu bar and makes the dispatcher refuse most commands.
void SetBusy(Application& app, bool on);

} // namespace tarnel
