#pragma once

#include "shell/event_sounds.h"

#include <optional>

namespace tarnel {

// The player's marks on the desktop during a run.
struct DesktopState {
    // Off in tests that run the start-up without a desktop: nothing is registered, written or silenced.
    bool active = false;
    bool autostart = false;    // the autostart entry exists and is enabled
    bool restoreEntry = false; // the restore entry was last written (true) or removed (false)
    // The event sounds as they were before the player silenced them; present exactly while they are silent.
    std::optional<EventSoundScheme> soundBackup;
    int appliedPriority = 0;
};

} // namespace tarnel
