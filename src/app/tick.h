#pragma once

namespace tarnel {

class Application;

// The once-a-second tick. First a quit that was refused while busy; then each part's turn in a fixed order:
// the timers view caption, the title notice, a pending quick find, the folder change notifications, the
// timer events, the tray; intro mode and the End-after minutes; the login session and automatic playback;
// the delayed auto-refresh and the song that plays; the auto-refresh intervals and the power countdown.
// A tick that arrives while one runs returns at once.
void Tick(Application& app);

// Start-up: watches the documents folder (the quick menus follow it) and the folders that hold program
// files and soundfonts (the MIDI-instrument menu follows them).
void StartFolderWatches(Application& app);

} // namespace tarnel
