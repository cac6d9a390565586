/*
 * Blocks until the player has room, advancing the fade timers and pumping messages in 25 ms steps.
 * With kAllSongs, crossfade fade-outs are shortened and the wait lasts until fewer than two slots
 * are in use. With a class of zero or below, it waits for a free slot; whenever every slot is
 * still taken after a fade step, a nearly spent fade-out is ended. With a positive class,
 * fade-outs are shortened once, and the wait lasts until that class has no pending fade-out and a
 * slot is free.
 */
#include "player/wait_for_room.h"

#include "app/application.h"
#include "player/fade_timer.h"
#include "player/slot_reservation.h"
#include "player/start_tear.h"

#include <limits>

namespace tarnel {

namespace {

constexpr int kWaitStepMs = 25;
constexpr int kShortenedFadeMs = 2000;
constexpr double kForceReleaseBelow = 750;

bool AllSlotsInUse(Application& app) {
    return app.player.slotsInUse >= app.sound.slotCount;
}

// Every slot is taken: the fade-out that has least sound left to give ends now.
void ForceRelease(Application& app) {
    Player& p = app.player;
    const std::uint32_t now = TickStamp(app.clock);
    int best = -1;
    double bestValue = std::numeric_limits<double>::max();
    for (int i = 0; i < app.sound.slotCount; ++i) {
        const PlaybackSlot& s = p.slot(i);
        // Only fade-outs heading to silence are candidates; the current slot and fades toward a
        // nonzero level are never cut.
        if (i == p.currentSlot || !s.tear.active() || s.tear.target != 0)
            continue;
        // The remaining fade time in ms is weighted by the current level. For example, duration
        // 3000, end delay 0, 2800 elapsed, delay 0 and level 2 give 400. That is below 750, so the
        // slot is released.
        const double value = (std::int64_t{s.tear.duration} + app.sound.tearEndDelayMs -
                              static_cast<std::int64_t>(TickElapsed(s.tear.start, now)) - s.tear.delay) *
                             static_cast<double>(s.tear.level);
        if (value < bestValue) {
            bestValue = value;
            best = i;
        }
    }
    if (best >= 0 && bestValue < kForceReleaseBelow)
        ReleaseSlotAndUnload(app, best);
}

void WaitStep(Application& app) {
    FadeTimerStep(app);
    app.pump.pumpMessagesFor(kWaitStepMs);
}

} // namespace

void WaitForRoom(Application& app, int exclusiveClass) {
    Player& p = app.player;
    if (exclusiveClass == kAllSongs) {
        ShortenCrossfadeOuts(app, kShortenedFadeMs);
        // The do-while runs at least one step even when fewer than two slots are already in use.
        do
            WaitStep(app);
        while (p.slotsInUse >= 2);
        return;
    }
    if (exclusiveClass <= 0) {
        while (AllSlotsInUse(app)) {
            FadeTimerStep(app);
            if (AllSlotsInUse(app))
                ForceRelease(app);
            app.pump.pumpMessagesFor(kWaitStepMs);
        }
        return;
    }
    auto pending = [&] { return p.pendingFadeOuts[static_cast<std::size_t>(exclusiveClass)] > 0; };
    if (pending() || AllSlotsInUse(app))
        ShortenCrossfadeOuts(app, kShortenedFadeMs);
    while (pending() || AllSlotsInUse(app))
        WaitStep(app);
}

} // namespace tarnel
