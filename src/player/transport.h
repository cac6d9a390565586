#pragma once

namespace tarnel {

class Application;

// The player's transport as the actions, buttons and bars reach it. Every operation but the volume setting
// does nothing while the program is busy.

// Previous and next song (the queued next song first); a skipped song is removed with RemoveSkippedSongs.
void TransportPrevious(Application& app);
void TransportNext(Application& app);
// Play: unpauses a paused song; restarts the song that plays (after a 2 s fade-out with Fading); otherwise
// starts the current row, or the next playable one.
void TransportPlay(Application& app);
// Pause when playing, else play (the global play-or-pause key).
void TransportPlayOrPause(Application& app);
// Pauses or unpauses, fading over 2 s with Fading.
void TransportPauseToggle(Application& app);
// Clears a queued next song; without one, stops playback. In kiosk mode only the queue is cleared.
void TransportStop(Application& app);
// Ends the song that plays and goes on as at its natural end (fading unless paused).
void TransportEndSong(Application& app);
// One step back (-1) or forward (+1): a pattern for trackers counting patterns, else a sixteenth of the
// song, 20 s to 180 s. Requests within 200 ms of the last transport command are dropped.
void TransportSeek(Application& app, int direction);
// A click on the position bar at x (bar pixels start at -barOffset), bar `barWidth` pixels wide.
void TransportSeekToBar(Application& app, int x, int barOffset, int barWidth);

// Volume: up and down by 10, mute, or `tenths` × 10 % (1..10).
void TransportVolumeUp(Application& app);
void TransportVolumeDown(Application& app);
void TransportVolumeMute(Application& app);
void TransportVolumePercent(Application& app, int tenths);
// The volume bar's knob dragged to mouse x (also while busy; not in kiosk mode).
void TransportVolumeSlider(Application& app, int mouseX, int barWidth, int knobWidth);
// Sets the volume of the song that plays (when no ramp runs on it); with remember it becomes Volume, and
// the volume menu, the volume picture and its tooltip follow.
void SetVolume(Application& app, int value, bool remember);

// Repeat single (0), all (1), random (2); the toggle cycles them. Intro mode on and off.
void TransportSetRepeatMode(Application& app, int mode);
void TransportToggleRepeatMode(Application& app);
void TransportToggleIntroMode(Application& app);
// Brings the repeat and intro menu marks, the tooltip and a playing tracker's looping in line with the
// settings (after any change of them, and at start-up).
void ApplyPlayMode(Application& app);
// TrackerPanSeperation changed: a tracker module that plays takes the new separation.
void UpdateTrackerPanning(Application& app);

// The MIDI-instrument menu popped up at the mouse (not in kiosk mode, only when the layer has soundfonts).
void TransportPopupSoundFontMenu(Application& app);
// Menu command 6000 + k or 6500 + k: soundfont k of the menu becomes SoundFont and the sound system takes it.
void TransportChooseSoundFont(Application& app, int commandId);
// Closes and reopens the sound system; the song that plays continues where it was.
void TransportResetSoundSystem(Application& app);

// Takes the sound system away from the song that plays, remembering it (position, pause, stream); waits
// `fadeMs` for the fade-out unless paused. Nothing is remembered while the player is stopped.
void SuspendSong(Application& app, int fadeMs);
enum class ResumeMode {
    Restart, // the suspended song starts again where it was
    Advance, // its file is gone: go on with the next song
};
void ResumeSong(Application& app, ResumeMode mode);

// Start-up: plays when asked by the switch line, or by AutoPlay unless the Failsave dialog was requested
// or something plays already.
void StartPlaybackAtStartup(Application& app);

} // namespace tarnel
