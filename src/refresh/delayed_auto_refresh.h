#pragma once

namespace tarnel {

class Application;

// Delayed autorefresh: the songs the folders brought leave now (a song playing from them stops), and the
// folders are read again after a minute of quiet.
void StartDelayedAutoRefresh(Application& app);

// Runs a delayed auto-refresh once it has waited a minute outside the busy state, and rebuilds the
// directory rows. A transport command since it was asked for cancels it.
void CheckDelayedAutoRefresh(Application& app);

// Automatic playback was attempted: a pending delayed refresh is no longer needed.
void CancelDelayedAutoRefresh(Application& app);

} // namespace tarnel
