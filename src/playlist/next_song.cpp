/*
 * Sets or clears the single queued next song. It updates the song's path and title, three
 * tooltips, the check on end-song command 106, the redrawn rows and tracker looping together.
 */
#include "playlist/next_song.h"

#include "app/application.h"
#include "base/string_table.h"

namespace tarnel {

namespace {

constexpr int kEndSongCommand = 106;

} // namespace

void SetNextSong(Application& app, int row) {
    Playlist& pl = app.playlist;
    if (row < 0 || row >= pl.count())
        return;
    // The previous queued row is read before it is overwritten, so its mark can be redrawn; it is
    // -1 when nothing was queued.
    const int before = pl.next.queued() ? pl.next.row : -1;
    pl.next.row = row;
    pl.next.path = pl.rows.path(row);
    pl.next.title = pl.rows.title(row);
    const auto tip = [&](int id) { return Fill(app.str(id), {{u"$", pl.next.title}}); };
    pl.nextSongDisplay().setNextSongTooltips(tip(1127), tip(1142), tip(1137));
    app.commands.check(kEndSongCommand, true);
    // The old row is skipped when it is the new row (redrawn below) or now lies beyond the
    // playlist.
    if (before >= 0 && before != row && before < pl.count())
        pl.view().rowChanged(before);
    pl.view().rowChanged(row);
    // A waiting next song lets a playing tracker module end instead of looping.
    if (pl.songStart().trackerPlaying())
        pl.songStart().setTrackerLooping(false);
}

void ClearNextSong(Application& app) {
    Playlist& pl = app.playlist;
    const int before = pl.next.queued() ? pl.next.row : -1;
    pl.next.path.clear();
    pl.next.title.clear();
    pl.nextSongDisplay().setNextSongTooltips(app.str(1125), app.str(1140), app.str(1135));
    app.commands.check(kEndSongCommand, false);
    if (before >= 0 && before < pl.count())
        pl.view().rowChanged(before);
    if (pl.songStart().trackerPlaying())
        pl.songStart().setTrackerLooping(app.settings.RepeatMode == 0);
}

} // namespace tarnel
