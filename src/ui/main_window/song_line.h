#pragma once

#include "ui_model/song_information.h"
#include "ui_model/song_time_text.h"

namespace tarnel {

class Application;
class MainWindow;

// How the song that is heard counts its time, for the time display.
SongClock ClockOfCurrentSong(const Application& app);
// The song display and the position bar: time and title of the song that is heard, or nothing.
void ShowSongLine(const Application& app, MainWindow& window);
// The information line, the format picture and the current-track description of the loaded song, read
// from the engine.
SongInformation CurrentSongInformation(const Application& app);
void ShowSongInformation(const Application& app, MainWindow& window);

} // namespace tarnel
