/*
 * Puts back the player state an own-format playlist stored, once its rows exist.
 * RestoreStoredState resolves the stored current and next songs by row and path and makes one of
 * them current; with restoreState it hands over to ResumePlayback, which restarts the stream or
 * song through the player port at the stored position and queues the next song. MakeCurrent and
 * FadeIn are the steps both share.
 */
#include "playlist/formats/own_playlist_resume.h"

#include "app/application.h"
#include "playlist/next_song.h"
#include "playlist/song_lookup.h"
#include "radio/station_string.h"

namespace tarnel {

namespace {

// Fade-in length when the Fading setting is on; kFadeInWithoutFadingMs is used when it is off.
constexpr int kFadeInMs = 8000;
constexpr int kFadeInWithoutFadingMs = 4000;

bool IsStream(ResumeState s) {
    return s == ResumeState::StreamPaused || s == ResumeState::StreamPlaying;
}

// Sets the current row, its path and the row's title, then selects and scrolls to it in the view.
void MakeCurrent(Application& app, int row, const QString& path) {
    Playlist& pl = app.playlist;
    pl.curItem = row;
    pl.currentSongPath = path;
    pl.currentSongTitle = pl.rows.title(row);
    pl.view().selectAndScroll(row, false);
}

void FadeIn(Application& app, PlaybackRestorePort& player) {
    // A fade already running is not restarted; the volume goes straight to the setting's value.
    if (player.fadeRunning())
        player.setFullVolume(app.settings.Volume);
    else
        player.fadeIn(app.settings.Fading ? kFadeInMs : kFadeInWithoutFadingMs);
}

} // namespace

void RestoreStoredState(Application& app, StoredPlayerState& state, bool restoreState) {
    Playlist& pl = app.playlist;
    int nextRow = -1;
    // The next song is looked for only at start-up and when a path was stored.
    if (restoreState && !state.nextPath.isEmpty()) {
        int row = state.nextRow;
        // On success, row holds the index ResolveStoredIndex found.
        if (ResolveStoredIndex(pl, row, state.nextPath))
            nextRow = row;
    }

    int row = state.currentRow;
    if (!state.currentPath.isEmpty() && ResolveStoredIndex(pl, row, state.currentPath)) {
        state.currentRow = row;
        MakeCurrent(app, row, state.currentPath);
    } else {
        if (nextRow >= 0) {
            // The next song takes the place of a current song that is gone.
            state.currentRow = nextRow;
            state.currentPath = state.nextPath;
            MakeCurrent(app, nextRow, state.nextPath);
            // Cleared so that the song that became current is not queued again as the next one.
            nextRow = -1;
        } else if (state.streamAddress.isEmpty()) {
            state.resume = ResumeState::None;
        }
        // The stored position belonged to the song that was not found.
        state.positionMs = 0;
        state.elapsedMs = 0;
    }
    // A stored row without a path, or one beyond the rows read, must still point into the playlist.
    if (pl.curItem < 0 || pl.curItem >= pl.count())
        pl.curItem = 0;

    // Appending or a later load stops here, so nothing plays and nothing is queued.
    if (!restoreState)
        return;
    if (state.resume != ResumeState::None)
        ResumePlayback(app, state, nextRow);
    else if (nextRow >= 0)
        SetNextSong(app, nextRow);
}

void ResumePlayback(Application& app, const StoredPlayerState& state, int nextRow) {
    PlaybackRestorePort& player = app.playbackRestore.port();
    Playlist& pl = app.playlist;
    ResumeState resume = state.resume;
    if (resume == ResumeState::None)
        return;

    player.setPlaying(true);
    // Auto-play or the play switch turns a stored pause into playing.
    if (app.settings.AutoPlay || app.shell.switches.play) {
        if (resume == ResumeState::Paused)
            resume = ResumeState::Playing;
        else if (resume == ResumeState::StreamPaused)
            resume = ResumeState::StreamPlaying;
    }

    if (IsStream(resume)) {
        const StationString station{state.streamAddress, state.streamCaption, state.streamHomepage};
        const bool paused = resume == ResumeState::StreamPaused;
        if (player.startStream(station.join(), paused)) {
            if (!paused)
                FadeIn(app, player);
        } else if (!state.currentPath.isEmpty() && player.startSong(pl.curItem, false, false)) {
            player.setFullVolume(app.settings.Volume);
        } else {
            player.setPlaying(false);
            return;
        }
    } else {
        const bool paused = resume == ResumeState::Paused;
        if (state.currentPath.isEmpty())
            return player.setPlaying(false);
        if (!player.startSong(pl.curItem, paused, false)) {
            // A current song that does not start gives way to the next one; when that fails too,
            // curItem goes back to the stored row.
            if (nextRow < 0 || !player.startSong(nextRow, paused, true)) {
                pl.curItem = state.currentRow;
                player.setPlaying(false);
            }
            return;
        }
        // A position past the song's length is not sought to.
        if (state.positionMs < player.songLengthMs())
            player.seek(state.positionMs);
        player.shiftStartBack(state.elapsedMs);
        if (!paused)
            FadeIn(app, player);
    }
    // The next song is queued only once something has started.
    if (nextRow >= 0)
        SetNextSong(app, nextRow);
}

} // namespace tarnel
