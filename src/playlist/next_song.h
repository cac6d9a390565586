#pragma once

namespace tarnel {

class Application;

// Queues playlist row `row` to play after the current song.
void SetNextSong(Application& app, int row);
// Drops the queued next song.
void ClearNextSong(Application& app);

} // namespace tarnel
