#pragma once

#include <functional>

namespace tarnel {

// Where the player reaches parts of the program that live elsewhere (displays, menus, the timers, the tray,
// auto-refresh, radio). An unset hook is skipped.
struct PlayerHooks {
    // ---- turns the once-a-second tick gives to other parts, in the order it gives them ----
    std::function<void()> timersViewCaption; // the Timers view, when shown, refreshes its caption
    std::function<void()> titleNotice; // hides the title notice 5 s after the show-title key called it up
    std::function<void()> quickFind;   // runs a pending quick find 1100 ms after the last key (not busy)
    std::function<void()> quickMenus;  // re-reads the playlist, preset and timer file menus (and logs it)
    std::function<void()> checkTimers; // the timer events
    std::function<void()> trayRefresh; // re-sends the tray icon every 30 s while it is shown
    std::function<void()> delayedAutoRefresh; // runs the delayed auto-refresh and rebuilds the directory list
    std::function<void()> autoRefreshIntervals; // the two auto-refresh intervals
    std::function<void()> powerCountdown;       // the countdown dialog of a pending power action

    // ---- songs ----
    std::function<bool()> restartStream; // reconnects the internet stream that plays; false: it failed
    std::function<void()> streamInfo;    // the stream delivered: refresh its song information (title changes)
    std::function<void()> timeText;      // the position changed: refresh the time display
    std::function<void()> songInfoCleared; // nothing plays any more: clear the song information, repaint
                                           // the end-song button and the position bar
    std::function<void()> showTitleNotice; // a song (re)starts audibly
    std::function<void()> titleDisplay;    // repaint the title display

    // ---- displays and menus of the transport ----
    std::function<void()> volumeChanged;   // Volume changed: redraw the volume picture and its tooltip
    std::function<void()> playModeChanged; // repeat or intro mode changed: the play-mode picture and tooltip
    std::function<void()> soundFontMenuChanged; // the MIDI-instrument list was read again
    std::function<void()> popupSoundFontMenu;   // show the MIDI-instrument menu at the mouse
};

} // namespace tarnel
