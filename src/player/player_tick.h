#pragma once

namespace tarnel {

class Application;

// The once-a-second player tick: watches the song that plays (its end, stalls, tracker loops), starts
// crossfades on time, ends songs in intro mode and after the End-after minutes, pauses while the user's
// session is switched away, retries automatic playback, and gives the timers, menus, tray and auto-refresh
// their turn. A tick that arrives while one runs returns at once.
void PlayerTick(Application& app);

// Start-up: watches the documents folder (the quick menus follow it) and the folders that hold program
// files and soundfonts (the MIDI-instrument menu follows them).
void StartFolderWatches(Application& app);

} // namespace tarnel
