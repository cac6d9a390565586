#pragma once

namespace tarnel {

class Application;

// How a chosen playlist row is played (the PlaylistDoubleClick values).
enum class PlayItemMode {
    SkipSong = 0, // the row starts at once
    EndSong = 1,  // the song that plays ends as at its end (crossfading), then the row
    PlayNext = 2, // the row is queued as the next song
};

// Plays the caret row of the playlist view the chosen way. Ignored while busy, during an automatic
// reading, and on a folder row; a row whose file is gone goes to the missing-file check instead.
void PlayItem(Application& app, PlayItemMode mode);
// The default way, as set by PlaylistDoubleClick.
void PlayDefaultItem(Application& app);

// After songs were added: when the user had asked to play while there was nothing to play, playback
// starts now.
void LetAutoPlayStart(Application& app);

} // namespace tarnel
