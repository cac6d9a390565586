#pragma once

namespace tarnel {

class Application;

// Removes the current song's row (played or skipped songs). With holdPosition the current row stays on the
// row that followed, for stepping back; otherwise it moves back one so that next continues with that row.
void RemoveCurrentSong(Application& app, bool holdPosition);

} // namespace tarnel
