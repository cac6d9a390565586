#pragma once

namespace tarnel {

class Application;

// The player's own checks of the once-a-second tick.

// Intro mode and the End-after minutes; true when the song was ended.
bool CheckIntroAndEndAfter(Application& app);

enum class AutoPlay {
    NotTried,
    Tried,     // playback was attempted
    Refreshed, // the playlist was empty: its auto-refresh folders were read instead
};
// Tries automatic playback once a minute while stopped.
AutoPlay CheckAutoPlay(Application& app);

// The song that plays: its end, stalls counted from the last change of position, a stream silent for 8 s
// reconnected or ended, tracker loops, and crossfades started on time.
void CheckSong(Application& app);

} // namespace tarnel
