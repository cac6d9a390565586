/*
 * Drives the fade ramps (tears) of the playback slots and keeps the title displays on the slot the
 * user hears. A step advances every active tear by its elapsed ticks, sets the volume, runs the
 * end action once a tear ends, then copies the chosen slot's name, title and stream flag into the
 * player's displayed fields. DisplaysBehind reuses the same choice to tell whether a step is due
 * while no tear runs.
 */
#include "player/fade_timer.h"

#include "app/application.h"
#include "player/layer_song_calls.h"
#include "player/player_display.h"
#include "player/slot_reservation.h"
#include "player/stop_playback.h"

namespace tarnel {

namespace {

// Fade-outs and crossfade-outs release the slot and unload the song. A pause fade pauses the
// handle, and a restart fade restarts the song. Other types do nothing.
void RunEndAction(Application& app, int slot, TearType type) {
    PlaybackSlot& s = app.player.slot(slot);
    const Layer& layer = app.sound.layer;
    switch (type) {
    case TearType::FadeOut:
    case TearType::CrossfadeOut:
        ReleaseSlotAndUnload(app, slot);
        break;
    case TearType::PauseFade:
        song_calls::SetPause(layer, s.handle, true);
        break;
    case TearType::RestartFade:
        RestartSong(app);
        break;
    default:
        break;
    }
}

// The slot the title displays show and how loud it is; slot -1 when nothing plays.
struct DisplayChoice {
    int slot = -1;
    // Starts below any tear level, so any active tear beats an empty choice.
    float level = -1;
    bool forcingEnds = false; // a forced start's slot is no longer current
};

// The loudest slot is what the user hears, so the title displays follow it.
DisplayChoice ChooseDisplayedSlot(const Application& app) {
    const Player& p = app.player;
    DisplayChoice c;
    if (p.songLoaded() && p.playing && p.currentSlot >= 0) {
        const Tear& t = p.slot(p.currentSlot).tear;
        c.slot = p.currentSlot;
        // Without a ramp the current slot counts as 0 when paused, else 1.
        c.level = t.active() ? t.level : (p.paused ? 0.0F : 1.0F);
    }
    for (int i = 0; i < app.sound.slotCount; ++i) {
        const PlaybackSlot& s = p.slot(i);
        // Only a strictly louder tear wins, so a tie keeps the current slot. Example: the old song
        // fading out at 0.4 and the new one rising at 0.6 shows the new one.
        if (s.inUse && s.tear.active() && s.tear.level > c.level) {
            c.slot = i;
            c.level = s.tear.level;
        }
    }
    // A forced start overrides loudness while its slot is current; once it no longer is,
    // forcingEnds makes FollowLoudestSlot clear startForced.
    if (p.startForced) {
        if (p.forcedSlot == p.currentSlot && p.currentSlot >= 0)
            c.slot = p.currentSlot;
        else
            c.forcingEnds = true;
    }
    return c;
}

// Whether the displays show another slot, name, title or stream flag than `c` asks for.
bool DisplayDiffers(const Application& app, const DisplayChoice& c) {
    const Player& p = app.player;
    // With nothing to show, the displays differ while any displayed field is still set.
    if (c.slot < 0)
        return p.displayedSlot != -1 || !p.displayedName.isEmpty() || !p.displayedTitle.isEmpty() ||
               p.displayedStream;
    const PlaybackSlot& s = p.slot(c.slot);
    return c.slot != p.displayedSlot || s.name != p.displayedName || s.title != p.displayedTitle ||
           s.isStream != p.displayedStream;
}

void FollowLoudestSlot(Application& app) {
    Player& p = app.player;
    const DisplayChoice c = ChooseDisplayedSlot(app);
    if (c.forcingEnds)
        p.startForced = false;
    if (c.slot < 0) {
        p.displayedSlot = -1;
        p.displayedName.clear();
        p.displayedTitle.clear();
        p.displayedStream = false;
        return;
    }
    // audible is updated on every step that shows a slot, whether or not the names changed.
    p.audible = c.level != 0;
    // During the start-up phase the choice is copied every time.
    if (DisplayDiffers(app, c) || app.shell.startupPhase) {
        const PlaybackSlot& s = p.slot(c.slot);
        p.displayedSlot = c.slot;
        p.displayedName = s.name;
        p.displayedTitle = s.title;
        p.displayedStream = s.isStream;
        RefreshPlayerStateDisplay(app);
    }
}

} // namespace

void FadeTimerStep(Application& app) {
    Player& p = app.player;
    const std::uint32_t now = TickStamp(app.clock);
    const int endDelay = app.sound.tearEndDelayMs;
    for (int i = 0; i < app.sound.slotCount; ++i) {
        PlaybackSlot& s = p.slot(i);
        if (!s.tear.active())
            continue;
        const TearStep step =
            AdvanceTear(s.tear, TickElapsed(s.tear.start, now), endDelay, app.settings.Volume);
        if (step.setVolume)
            song_calls::SetVolume(app.sound.layer, s.handle, step.volume);
        // The end action runs after the final volume is set.
        if (step.ended)
            RunEndAction(app, i, s.tear.type);
    }
    // Runs after all tears advanced, so the choice sees their new levels.
    FollowLoudestSlot(app);
}

bool FadeTimerBusy(const Application& app) {
    for (int i = 0; i < app.sound.slotCount; ++i)
        if (app.player.slot(i).tear.active())
            return true;
    return false;
}

bool DisplaysBehind(const Application& app) {
    const DisplayChoice c = ChooseDisplayedSlot(app);
    // Also behind when the audible flag disagrees with the chosen level, which only a step
    // updates.
    return c.forcingEnds || (c.slot >= 0 && (c.level != 0) != app.player.audible) || DisplayDiffers(app, c);
}

} // namespace tarnel
