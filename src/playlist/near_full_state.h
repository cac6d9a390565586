#pragma once

namespace tarnel {

class Application;

// Above 92.5 % of the capacity the add commands (files, folder, playlist) are greyed. Called whenever the
// folder structure is rebuilt.
void UpdateNearFullState(Application& app);
// After the playlist was cleared or replaced.
void ResetNearFullState(Application& app);

} // namespace tarnel
