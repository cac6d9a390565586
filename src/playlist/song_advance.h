#pragma once

namespace tarnel {

class Application;

// How long the delete key waits after the selection followed the current song.
inline constexpr int kFollowDeleteLockMs = 1725;

// Moves the current row by `step` (+1 next, -1 previous; random mode picks at random) and starts the song
// there, skipping folder rows and unplayable songs. With moveOnly the row is only selected. Gives up after
// about 3 s of failed starts. `startFlags` go to the song start unchanged.
void StepCurrent(Application& app, int step, bool moveOnly, bool userInitiated, int startFlags);

// The next and previous commands and the automatic advance at the end of a song: the queued next song
// first, a single repeat plays the current row again, else StepCurrent.
void PlayNextCommand(Application& app, bool userInitiated, int direction, int startFlags);

} // namespace tarnel
