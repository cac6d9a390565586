#pragma once

namespace tarnel {

class Application;

// Waits for a free playback slot, marks the first free one as used and returns it.
int ReserveSlot(Application& app);
// Frees a slot: its ramp stops, its counted fade-out is no longer pending. The song is not unloaded here.
void ReleaseSlot(Application& app, int slot);
// Frees a slot and unloads the song it held.
void ReleaseSlotAndUnload(Application& app, int slot);

} // namespace tarnel
