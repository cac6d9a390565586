#pragma once

namespace tarnel {

class Application;

// Ends the current song: a 2 s fade-out (4 s when long) when asked and not paused, with Fading on or the
// fade forced; otherwise at once. Nothing is loaded afterwards.
void StopPlayback(Application& app, bool fadeWanted, bool forceFade = false, bool longFade = false);

// Plays the current song again from its start, at full level.
void RestartSong(Application& app);

} // namespace tarnel
