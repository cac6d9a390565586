/*
 * Stops or restarts the current song. StopPlayback either starts a fade-out on the current slot,
 * which keeps playing until its ramp ends, or counts the slot as pending and releases it at once.
 * In both cases it then clears the player's song state and the display. RestartSong seeks the
 * current handle back to 0 at full Volume.
 */
#include "player/stop_playback.h"

#include "app/application.h"
#include "player/layer_song_calls.h"
#include "player/pattern_history.h"
#include "player/player_display.h"
#include "player/slot_reservation.h"
#include "player/start_tear.h"
#include "player/tracker_loop.h"

namespace tarnel {

namespace {

constexpr int kStopFadeMs = 2000;
constexpr int kLongStopFadeMs = 4000;

} // namespace

void StopPlayback(Application& app, bool fadeWanted, bool forceFade, bool longFade) {
    Player& p = app.player;
    p.trackerLoopFlag = false;
    // With no song loaded or no current slot there is nothing to stop. The error is logged and
    // shown, but the state below is still reset.
    if (p.songLoaded() && p.currentSlot >= 0) {
        const int slot = p.currentSlot;
        // A paused song always takes the immediate route, even when a fade was asked for.
        if (fadeWanted && !p.paused && (app.settings.Fading || forceFade)) {
            StartTear(app, slot, p.currentClass, TearType::FadeOut, 0,
                      longFade ? kLongStopFadeMs : kStopFadeMs, 0);
        } else {
            PlaybackSlot& s = p.slot(slot);
            // This mirrors StartTear's pending fade-out bookkeeping for the class before the slot
            // is released at once.
            ++p.pendingFadeOuts[static_cast<std::size_t>(p.currentClass)];
            s.exclusiveClass = p.currentClass;
            s.fadeCounted = true;
            ReleaseSlotAndUnload(app, slot);
        }
        // currentSlot becomes -1 at once, even while a fading slot still sounds.
        p.currentSlot = -1;
        app.log(QStringLiteral("Sound stopped"));
    } else {
        const QString text = QStringLiteral("### Error 6310: xEndSong without music");
        app.log(text);
        app.ports.dialogs.messageBox(QStringLiteral("Tarnel"), text, MessageIcon::Error, MessageButtons::Ok);
    }
    p.currentKind = kKindNone;
    p.paused = false;
    p.songStartTime = -1;
    app.ports.display.songInfoCleared();
    RefreshPlayerStateDisplay(app);
}

void RestartSong(Application& app) {
    Player& p = app.player;
    PlaybackSlot* s = p.current();
    if (s == nullptr || s->handle == 0)
        return;
    const Layer& layer = app.sound.layer;
    // Level 1 matches the full Volume set below. The song is paused around the seek and the volume
    // change, then resumed.
    s->tear.level = 1;
    song_calls::SetPause(layer, s->handle, true);
    song_calls::Seek(layer, s->handle, 0);
    song_calls::SetVolume(layer, s->handle, app.settings.Volume);
    song_calls::SetPause(layer, s->handle, false);
    // Positions jumped back to 0, so a tracker's pattern history and loop state start over.
    if (p.currentKind == kKindTracker)
        ResetPatternHistory(app);
    app.log(QStringLiteral("Sound restarted"));
}

} // namespace tarnel
