/*
 * Hands out and takes back playback slots. Player::slotsInUse and the per-class pending fade-out
 * counts stay in step with each slot's flags, and the state display is refreshed whenever the
 * count crosses between two and three.
 */
#include "player/slot_reservation.h"

#include "app/application.h"
#include "player/layer_song_calls.h"
#include "player/player_display.h"
#include "player/wait_for_room.h"

namespace tarnel {

int ReserveSlot(Application& app) {
    Player& p = app.player;
    WaitForRoom(app, kClassNone);
    for (int i = 0; i < app.sound.slotCount; ++i) {
        PlaybackSlot& s = p.slot(i);
        if (s.inUse)
            continue;
        s = PlaybackSlot{};
        s.inUse = true;
        ++p.slotsInUse;
        if (p.slotsInUse > 2)
            RefreshPlayerStateDisplay(app);
        return i;
    }
    // Reached when every one of the slotCount slots is in use.
    return -1;
}

void ReleaseSlot(Application& app, int slot) {
    Player& p = app.player;
    if (slot < 0 || slot >= kMaxPlaybackSlots)
        return;
    PlaybackSlot& s = p.slot(slot);
    s.tear.duration = 0;
    // Only a fade-out that this slot counted is taken off, and the count never goes below 0.
    if (s.fadeCounted && p.pendingFadeOuts[static_cast<std::size_t>(s.exclusiveClass)] > 0)
        --p.pendingFadeOuts[static_cast<std::size_t>(s.exclusiveClass)];
    s.fadeCounted = false;
    // Decremented only for a slot that was in use, so releasing a free slot a second time leaves
    // the count unchanged.
    if (s.inUse)
        --p.slotsInUse;
    s.inUse = false;
    s.handle = 0;
    if (p.slotsInUse == 2)
        RefreshPlayerStateDisplay(app);
}

void ReleaseSlotAndUnload(Application& app, int slot) {
    if (slot < 0 || slot >= kMaxPlaybackSlots)
        return;
    // Read before ReleaseSlot, which sets the handle to 0.
    const std::int32_t handle = app.player.slot(slot).handle;
    ReleaseSlot(app, slot);
    song_calls::Unload(app.sound.layer, handle);
}

} // namespace tarnel
