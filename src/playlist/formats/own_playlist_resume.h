#pragma once

#include "playlist/formats/own_playlist_reader.h"

namespace tarnel {

class Application;

// After a playlist was read: finds the stored current song (and with restoreState the next one) again by
// row and path, selects it, and with restoreState resumes what was playing or paused and queues the next
// song.
void RestoreStoredState(Application& app, StoredPlayerState& state, bool restoreState);

// Resumes the stored playback through the player's port: the stream or the current song, paused or playing
// as stored (playing when auto-play or --play asks for it), at the stored position, fading in; a current
// song that does not start gives way to the next one. `nextRow` is the resolved next song or -1; it is
// queued once something plays.
void ResumePlayback(Application& app, const StoredPlayerState& state, int nextRow);

} // namespace tarnel
