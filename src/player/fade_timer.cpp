#include "player/fade_timer.h"

#include "app/application.h"
#include "player/layer_song_calls.h"
#include "player/player_display.h"
#include "player/slot_reservation.h"
#include "player/stop_playback.h"

namespace tarnel {

namespace {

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

// The loudest slot is what the user hears, so the title displays follow it.
void FollowLoudestSlot(Application& app) {
    Player& p = app.player;
    int candidate = -1;
    float level = -1;
    if (p.songLoaded() && p.playing && p.currentSlot >= 0) {
        const Tear& t = p.slot(p.currentSlot).tear;
        candidate = p.currentSlot;
        level = t.active() ? t.level : (p.paused ? 0.0F : 1.0F);
    }
    for (int i = 0; i < app.sound.slotCount; ++i) {
        const PlaybackSlot& s = p.slot(i);
        if (s.inUse && s.tear.active() && s.tear.level > level) {
            candidate = i;
            level = s.tear.level;
        }
    }
    if (p.startForced) {
        if (p.forcedSlot == p.currentSlot && p.currentSlot >= 0)
            candidate = p.currentSlot;
        else
            p.startForced = false;
    }
    if (candidate < 0) {
        p.displayedSlot = -1;
        p.displayedName.clear();
        p.displayedTitle.clear();
        p.displayedStream = false;
        return;
    }
    const PlaybackSlot& s = p.slot(candidate);
    p.audible = level != 0;
    if (candidate != p.displayedSlot || s.name != p.displayedName || s.title != p.displayedTitle ||
        s.isStream != p.displayedStream || app.shell.startupPhase) {
        p.displayedSlot = candidate;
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
        if (step.ended)
            RunEndAction(app, i, s.tear.type);
    }
    FollowLoudestSlot(app);
}

} // namespace tarnel
