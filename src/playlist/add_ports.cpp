/*
 * Both functions look up an optional interface on a port object by dynamic_cast and yield nullptr
 * when that object does not implement it.
 */
#include "playlist/add_ports.h"

#include "app/application.h"

namespace tarnel {

AddDialogPort* AddDialogsOf(Application& app) {
    return dynamic_cast<AddDialogPort*>(&app.ports.dialogs);
}

PlaylistSelectionPort* SelectionOf(Playlist& playlist) {
    return dynamic_cast<PlaylistSelectionPort*>(&playlist.view());
}

} // namespace tarnel
