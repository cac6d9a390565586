/*
 * Starts volume ramps on playback slots and trims running crossfade-outs so they end no later than
 * a newly started plain ramp. StartTear records the start stamp and the level reached so far. For
 * the fade-out types it also counts the slot once toward its exclusive class's pending fade-outs.
 */
#include "player/start_tear.h"

#include "app/application.h"

namespace tarnel {

void ShortenCrossfadeOuts(Application& app, int ms) {
    Player& p = app.player;
    const std::uint32_t now = TickStamp(app.clock);
    for (int i = 0; i < app.sound.slotCount; ++i) {
        Tear& t = p.slot(i).tear;
        if (!t.active() || t.type != TearType::CrossfadeOut)
            continue;
        // Time still to run is the delay plus the duration minus the elapsed time. For example,
        // delay 0, duration 5000 and 1200 ms gone leave 3800, which is cut when ms is 2000.
        const std::int64_t left = std::int64_t{t.delay} + t.duration - TickElapsed(t.start, now);
        if (left <= ms)
            continue;
        // The ramp restarts from the level reached, as a fade-out of ms. A value of 0 becomes 1
        // because duration 0 marks an idle tear.
        t.start = now;
        t.startLevel = t.level;
        t.delay = 0;
        t.type = TearType::FadeOut;
        t.duration = ms == 0 ? 1 : ms;
    }
}

void StartTear(Application& app, int slot, int exclusiveClass, TearType type, int delay, int length,
               int target) {
    Player& p = app.player;
    PlaybackSlot& s = p.slot(slot);
    // fadeCounted stops a slot from being counted a second time when a fade-out replaces another
    // one.
    if (IsFadeOut(type) && !s.fadeCounted) {
        ++p.pendingFadeOuts[static_cast<std::size_t>(exclusiveClass)];
        s.exclusiveClass = exclusiveClass;
        s.fadeCounted = true;
    }
    Tear& t = s.tear;
    t.start = TickStamp(app.clock);
    t.startLevel = t.level;
    t.type = type;
    t.delay = delay;
    t.target = target;
    t.duration = TearDuration(type, delay, length, target, t.startLevel);
    // Types below 10 are Plain, FadeOut, PauseFade and RestartFade. Only these cut crossfade-outs,
    // down to their own delay plus length.
    if (static_cast<int>(type) < 10)
        ShortenCrossfadeOuts(app, delay + length);
}

} // namespace tarnel
