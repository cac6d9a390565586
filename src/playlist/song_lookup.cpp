/*
 * Finds song rows by their UTF-8 path and keeps the current row and the queued next row on the
 * right songs after the playlist changed. FindSongByPath returns 0 both for a match at row 0 and
 * for no match, and its callers treat 0 as not found.
 */
#include "playlist/song_lookup.h"

#include "app/application.h"
#include "base/utf8_text.h"
#include "playlist/next_song.h"

namespace tarnel {

namespace {

bool SongHasPath(const PlaylistRows& rows, int row, std::string_view path) {
    return rows.isSong(row) && rows.pathUtf8(row) == path;
}

} // namespace

int FindSongByPath(Playlist& playlist, const QString& path) {
    // An empty path searches for the current song.
    const std::string wanted = ToUtf8(path.isEmpty() ? playlist.currentSongPath : path);
    const PlaylistRows& rows = playlist.rows;
    const int count = rows.count();
    // Pulls an out-of-range curItem back to 0 as a side effect, even when the search then ends at
    // once.
    if (playlist.curItem >= count)
        playlist.curItem = 0;
    if (count == 0 || wanted.empty())
        return 0;
    // Tests the current row first, where the song usually still is.
    if (SongHasPath(rows, playlist.curItem, wanted))
        return playlist.curItem;
    for (int i = 0; i < count; ++i) {
        const std::string_view p = rows.pathUtf8(i);
        // Lengths are compared first as a cheap filter.
        if (p.size() == wanted.size() && p == wanted && rows.isSong(i))
            return i;
    }
    return 0;
}

bool ResolveStoredIndex(Playlist& playlist, int& index, const QString& path) {
    const int count = playlist.count();
    if (count == 0) {
        index = 0;
        return false;
    }
    if (index < 0) {
        index = 0;
        return false;
    }
    // Pulls an index past the end back onto the last row: with count 5, index 9 becomes 4.
    if (index >= count)
        index = count - 1;
    // Tests the path only, so a folder row with that path also counts.
    if (playlist.rows.pathUtf8(index) == ToUtf8(path))
        return true;
    const int found = FindSongByPath(playlist, path);
    if (found == 0)
        return false;
    index = found;
    return true;
}

void CheckOldItems(Application& app) {
    Playlist& pl = app.playlist;
    const int count = pl.count();
    if (pl.curItem >= count)
        pl.curItem = 0;
    if (pl.next.row >= count)
        pl.next.row = 0;
    if (count == 0)
        return;

    if (pl.rows.path(pl.curItem) != pl.currentSongPath) {
        const int old = pl.curItem;
        const int found = FindSongByPath(pl, pl.currentSongPath);
        if (found != 0)
            pl.curItem = found;
        // Unless the row is 0, folder rows are skipped forward until a song or the last row is
        // reached.
        if (pl.curItem != 0) {
            while (pl.curItem < count - 1 && pl.rows.isNode(pl.curItem))
                ++pl.curItem;
        }
        if (pl.curItem != old)
            app.log(QStringLiteral("CheckOldItems, PLCurItem moved (%1 -> %2)").arg(old).arg(pl.curItem));
    }

    if (pl.next.queued() && pl.rows.path(pl.next.row) != pl.next.path) {
        const int old = pl.next.row;
        pl.next.row = FindSongByPath(pl, pl.next.path);
        if (pl.next.row != old)
            app.log(QStringLiteral("CheckOldItems procedur (PLNext: %1 -> %2)").arg(old).arg(pl.next.row));
        // A queued song that is found nowhere is taken out of the queue.
        if (pl.next.row == 0)
            ClearNextSong(app);
    }
}

} // namespace tarnel
