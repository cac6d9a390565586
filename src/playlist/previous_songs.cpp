/*
 * Keeps the history of played songs and reopens its entries. AddToPreviousSongs appends the
 * current song, drops the oldest entry at the limit and tells the history view of each change.
 * ActivatePreviousSong selects an entry's song in the playlist, or appends the history's existing
 * files and selects the song among them.
 */
#include "playlist/previous_songs.h"

#include "app/application.h"
#include "playlist/batch_append.h"
#include "playlist/music_file_types.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/song_lookup.h"

#include <QFileInfo>

namespace tarnel {

void AddToPreviousSongs(Application& app) {
    Playlist& pl = app.playlist;
    auto& history = pl.previousSongs;
    // Only the newest entry is compared, so the same song can return after another one.
    if (!history.empty() && history.back().path == pl.currentSongPath)
        return;
    if (static_cast<int>(history.size()) >= Playlist::kMaxPreviousSongs) {
        // The view is told of the dropped entry before the new one, so its indexes match the
        // deque.
        history.pop_front();
        pl.previousSongsView().oldestPreviousSongDropped();
    }
    history.push_back({pl.currentSongPath, pl.currentSongTitle,
                       app.clock.localNow().time().toString(QStringLiteral("hh:mm:ss"))});
    pl.previousSongsView().previousSongAppended(static_cast<int>(history.size()) - 1);
}

void ActivatePreviousSong(Application& app, int index, const MusicFileTypes& playable) {
    Playlist& pl = app.playlist;
    if (index < 0 || index >= static_cast<int>(pl.previousSongs.size()))
        return;
    const QString path = pl.previousSongs[static_cast<std::size_t>(index)].path;
    const int row = FindSongByPath(pl, path);
    // A result of 0 counts as not found; a one-row playlist goes on to the append path.
    if (row != 0 && row < pl.count() && pl.count() > 1) {
        // Scrolls to the last row before selecting the found row.
        pl.view().scrollToRow(pl.count() - 1);
        pl.view().selectAndScroll(row, false);
        return;
    }
    if (app.shell.kiosk || !QFileInfo(path).isFile() || !playable.matches(path))
        return;
    pl.addBuffer.clear();
    // Every history entry whose file exists is buffered, not just the opened one.
    for (const PreviousSong& song : pl.previousSongs)
        if (QFileInfo(song.path).isFile())
            pl.addBuffer.add(song.path);
    const int first = pl.count();
    BatchAppend(app, true, pl.addBuffer.size(), false);
    const int added = FindSongByPath(pl, path);
    // Only a row at or after the old count, one of the appended rows, is selected.
    if (added >= first)
        pl.view().selectAndScroll(added, false);
}

} // namespace tarnel
