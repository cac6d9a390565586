#pragma once

namespace tarnel {

class Application;

// Refreshes the player state display from the player (loading, fading, playing, paused, stopped).
void RefreshPlayerStateDisplay(Application& app);

} // namespace tarnel
