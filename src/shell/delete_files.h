#pragma once

namespace tarnel {

class Application;

// Delete: the selected songs' files (or only the current song's) go to the desktop's trash after the user
// confirms, and their rows leave the playlist. A song that plays is stopped first and, when its file stayed,
// started again where it was; when it went, the next song plays. A file that cannot be trashed is reported
// and stays, with its row.
void DeleteFiles(Application& app, bool currentOnly);

} // namespace tarnel
