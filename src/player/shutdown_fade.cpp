#include "player/shutdown_fade.h"

#include "app/application.h"
#include "player/fade_timer.h"
#include "player/slot_reservation.h"
#include "player/start_tear.h"
#include "player/stop_playback.h"

namespace tarnel {

namespace {

constexpr int kFadeMs = 2000;
constexpr int kStepMs = 25;
// The fades end after kFadeMs; a slot still held well after that (a song the layer no longer answers for)
// must not keep the program from ending.
constexpr int kGiveUpMs = kFadeMs + 3000;

// Slots in use and the pending fade-outs per class, in hex.
QString SlotCounters(const Player& p) {
    QStringList parts{QString::number(p.slotsInUse, 16)};
    for (int pending : p.pendingFadeOuts)
        parts.append(QString::number(pending, 16));
    return parts.join(QLatin1Char('-'));
}

} // namespace

void FadeOutForShutDown(Application& app) {
    Player& p = app.player;
    if (p.songLoaded())
        StopPlayback(app, true);
    p.playing = false;

    app.pump.pumpMessages();
    app.log(QStringLiteral("PreTearResults: ") + SlotCounters(p));
    for (int i = 0; i < app.sound.slotCount; ++i) {
        PlaybackSlot& s = p.slot(i);
        if (!s.inUse)
            continue;
        if (s.handle == 0)
            ReleaseSlot(app, i);
        else if (!s.tear.active() || !IsFadeOut(s.tear.type))
            StartTear(app, i, s.exclusiveClass, TearType::FadeOut, 0, kFadeMs, 0);
    }
    p.nextSlot = -1;
    ShortenCrossfadeOuts(app, kFadeMs);
    const std::int64_t giveUp = app.clock.steadyMs() + kGiveUpMs;
    while (p.slotsInUse > 0 && app.clock.steadyMs() < giveUp) {
        FadeTimerStep(app);
        if (p.slotsInUse > 0)
            app.pump.sleepMs(kStepMs);
    }
    if (p.slotsInUse > 0) {
        app.log(QStringLiteral("  fade-outs did not end, unloading: ") + SlotCounters(p));
        for (int i = 0; i < kMaxPlaybackSlots; ++i)
            if (p.slot(i).inUse)
                ReleaseSlotAndUnload(app, i);
        p.slotsInUse = 0;
    }
    app.log(QStringLiteral("PostTearResults: ") + SlotCounters(p));
}

} // namespace tarnel
