#pragma once

#include <QString>

namespace tarnel {

class Application;
class MusicFileTypes;

// Records the song that just started (path and title of the current song) in the history of played songs,
// unless it is the newest entry already. The oldest of 1024 entries makes room.
void AddToPreviousSongs(Application& app);

// The user opened history entry `index`: select its song in the playlist, or, when the playlist no longer
// holds it and its file still exists, append every history song whose file exists and select it there.
void ActivatePreviousSong(Application& app, int index, const MusicFileTypes& playable);

} // namespace tarnel
