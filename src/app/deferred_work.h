#pragma once

#include <QStringList>
#include <optional>

namespace tarnel {

// Files and folders dropped onto the player, kept until the main loop gets to them.
struct DroppedFiles {
    QStringList names;
    // Shift was held at the drop: the drop menu asks what to do with the new songs.
    bool askCommand = false;
};

// Work that arrived from outside (a drop, a second start's hand-over) and waits for the main loop, which
// alone runs it: never a pump in the middle of a long operation.
struct DeferredWork {
    std::optional<DroppedFiles> pendingDrop;
};

} // namespace tarnel
