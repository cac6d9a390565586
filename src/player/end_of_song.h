#pragma once

namespace tarnel {

class Application;

// Why a song ends; all false for a song that played out.
struct SongEnding {
    bool crossfadeNow = false;   // fade or crossfade into the next song now
    bool endCommand = false;     // the End song command
    bool introOrUserEnd = false; // intro mode or the user ended it
    bool endAfter = false;       // the end-after time of its kind passed
};

// What follows the end of a song, by EndSongMode: play it again (single repeat), crossfade into the next,
// the MiniDisk pause, or stop after it.
void EndOfSongProcessing(Application& app, const SongEnding& ending);

} // namespace tarnel
