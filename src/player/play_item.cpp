/*
 * Plays the playlist row under the caret as a skip, an end or a play-next, by mode. PlayItem
 * checks that the row is a song file, then either points curItem at it or starts playback, first
 * removing the skipped song when the setting asks. PlayDefaultItem maps the double-click setting
 * to a mode, and LetAutoPlayStart starts playback only when auto-play is armed and nothing is
 * loaded.
 */
#include "player/play_item.h"

#include "app/application.h"
#include "player/start_flags.h"
#include "player/transport.h"
#include "playlist/next_song.h"
#include "playlist/remove_current_song.h"
#include "playlist/song_advance.h"
#include "playlist/song_lookup.h"

#include <QFileInfo>

namespace tarnel {

namespace {

// A skipped song leaves the playlist when the user wants that; the chosen row is found again afterwards
// (it waits as the next song meanwhile, so its index follows the removal).
int RemoveSkippedSong(Application& app, int row) {
    Playlist& pl = app.playlist;
    // Removal only happens with a loaded song and not for a remote command.
    if (!app.settings.RemoveSkippedSongs || !app.player.songLoaded() || app.player.remoteCommand)
        return row;
    // A row already queued next is left as it is.
    if (pl.next.queued() && pl.next.row == row)
        return row;
    SetNextSong(app, row);
    RemoveCurrentSong(app, false);
    // -1 when the chosen row is no longer queued after the removal; the caller then stops.
    const int found = pl.next.queued() ? pl.next.row : -1;
    ClearNextSong(app);
    return found;
}

} // namespace

void PlayItem(Application& app, PlayItemMode mode) {
    Playlist& pl = app.playlist;
    Player& p = app.player;
    // Nothing happens while the shell is busy or a refresh is reading.
    if (app.shell.busy || app.autoRefresh.reading || pl.autoRefresh().readingRunning())
        return;
    int row = pl.view().caretIndex();
    if (row < 0 || row >= pl.count() || pl.rows.isNode(row))
        return;
    // A missing file goes to the missing-song check, if one is set, and nothing plays.
    if (!QFileInfo(pl.rows.path(row)).isFile()) {
        if (p.missingSongCheck)
            p.missingSongCheck(row);
        return;
    }
    // While stopped, PlayNext only moves the current row.
    if (mode == PlayItemMode::PlayNext && !p.playing) {
        pl.curItem = row;
        return;
    }
    ClearNextSong(app);
    // A paused song is stopped before a skip or end, so the chosen row starts fresh.
    if (p.playing && p.paused && mode != PlayItemMode::PlayNext) {
        row = RemoveSkippedSong(app, row);
        pl.songStart().stopPlayback();
        p.paused = false;
        if (row < 0)
            return;
    }
    if (!p.playing) {
        pl.curItem = row;
        TransportPlay(app);
        return;
    }
    // PlayNext keeps the current song when played songs are removed anyway.
    if (mode != PlayItemMode::PlayNext || !app.settings.RemovePlayedSongs)
        row = RemoveSkippedSong(app, row);
    if (row < 0)
        return;
    switch (mode) {
    case PlayItemMode::SkipSong:
        // When the forced start fails, playback steps on to the following song.
        if (!pl.songStart().startSong(row, kStartForced | kStartFadeOld))
            StepCurrent(app, +1, false, true, kStartForced);
        break;
    case PlayItemMode::EndSong:
        SetNextSong(app, row);
        TransportEndSong(app);
        break;
    case PlayItemMode::PlayNext:
        SetNextSong(app, row);
        break;
    }
}

void PlayDefaultItem(Application& app) {
    const int mode = app.settings.PlaylistDoubleClick;
    // Setting 1 is End song, 2 is Play next, any other value is Skip song.
    PlayItem(app, mode == 1   ? PlayItemMode::EndSong
                  : mode == 2 ? PlayItemMode::PlayNext
                              : PlayItemMode::SkipSong);
}

void LetAutoPlayStart(Application& app) {
    const Player& p = app.player;
    if (!app.settings.AutoPlay || !p.autoPlayArmed || p.playing || p.paused || p.songLoaded() ||
        app.playlist.count() == 0)
        return;
    TransportPlay(app);
}

} // namespace tarnel
