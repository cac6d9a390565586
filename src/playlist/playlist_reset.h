#pragma once

namespace tarnel {

class Application;

// Clear playlist: no rows, no next song, the current row back to 0; auto-refresh folders and stations stay.
void ClearPlaylist(Application& app);

// New playlist: cleared as above, the search results dropped and the playlist file back to the default
// playlist. The caller drops the stations and the auto-refresh folders, which other parts own.
void NewPlaylist(Application& app);

} // namespace tarnel
