/*
 * Connects the player to the playlist, the playlist file and the sound system, and works out the
 * player state display. The constructor hands the playlist a song starter and the playlist file a
 * restorer. It also fills the sound system's player hooks with lambdas that read or drive the
 * application's player. The starter and restorer start songs through SongStart inside the busy
 * state, and the restorer's starts also check songLoaded to report success. The display refresh
 * picks one state from the loading state, the slot count and the playing and paused flags.
 */
#include "player/player.h"

#include "app/application.h"
#include "app/player_state.h"
#include "player/end_of_song.h"
#include "player/layer_song_calls.h"
#include "player/song_start.h"
#include "player/start_flags.h"
#include "player/start_tear.h"
#include "player/stop_playback.h"
#include "player/transport.h"
#include "player/wait_for_room.h"

namespace tarnel {

namespace {

// Song starts from the playlist and the playlist file come outside the busy state; the start needs it.
template <typename Work> bool InBusyState(Application& app, Work work) {
    // Only a caller that was not busy sets and clears the flag. A call made inside an already busy
    // stretch leaves it busy on return: busy false gives set, work, clear; busy true touches
    // nothing.
    const bool was = app.shell.busy;
    if (!was)
        SetBusy(app, true);
    const bool result = work();
    if (!was)
        SetBusy(app, false);
    return result;
}

} // namespace

Player::Player(Application& app) : tables(BuildCrossfadeTables()), m_starter(app), m_restorer(app) {
    app.playlist.connect(&m_starter);
    app.playbackRestore.connect(&m_restorer);
    SoundPlayerHooks& hooks = app.sound.player;
    // The hooks capture the application by pointer, so they must not run after the application is
    // gone.
    Application* a = &app;
    // Only the CD-audio and exclusive-tracker classes are reported; an internet stream's class is
    // not, though it is exclusive too.
    hooks.exclusiveSongPlaying = [a] {
        return a->player.songLoaded() &&
               (a->player.currentClass == kClassCdAudio || a->player.currentClass == kClassExclusiveTracker);
    };
    hooks.suspendSong = [a](int fadeMs) { SuspendSong(*a, fadeMs); };
    hooks.resumeSong = [a] { ResumeSong(*a, ResumeMode::Restart); };
    // Walks classes 1 to 3 and waits only on those whose pending fade-out count is above zero;
    // class none is never waited for.
    hooks.waitForExclusiveFades = [a] {
        for (int c = kClassExclusiveTracker; c < kExclusiveClasses; ++c)
            if (a->player.pendingFadeOuts[static_cast<std::size_t>(c)] > 0)
                WaitForRoom(*a, c);
    };
    hooks.waitForAllTears = [a] {
        // A song that still plays has no tear to end; only fade-outs are waited for.
        if (!a->player.songLoaded() && a->player.slotsInUse >= 2)
            WaitForRoom(*a, kAllSongs);
    };
    hooks.songEnded = [a](std::int32_t handle) {
        Player& p = a->player;
        const PlaybackSlot* s = p.current();
        // Stale callbacks are dropped: a handle that no longer matches the current slot, no song,
        // playback not wanted, or the busy state, where the running command deals with the end
        // itself.
        if (s == nullptr || s->handle != handle || !p.songLoaded() || !p.playing || a->shell.busy)
            return;
        a->log(QStringLiteral("Callback valid, processing ;CheckAfter; procedure"));
        EndOfSongProcessing(*a, {});
        a->log(QStringLiteral("Callback done"));
    };
}

void RefreshPlayerStateDisplay(Application& app) {
    const ShellState& shell = app.shell;
    // Nothing is shown while quitting or during startup.
    if (shell.quit || shell.startupPhase)
        return;
    const Player& p = app.player;
    PlayerState state = PlayerState::Stopped;
    // Order decides: loading 1, then connecting 2, then more than two slots in use, then playing
    // or paused, else stopped. Example: three slots in use with a song playing shows Fading.
    if (p.loadingState == 1)
        state = PlayerState::LoadingSong;
    else if (p.loadingState == 2)
        state = PlayerState::Connecting;
    else if (p.slotsInUse > 2)
        state = PlayerState::Fading;
    else if (p.songLoaded() && p.playing)
        state = p.paused ? PlayerState::Paused : PlayerState::Playing;
    // A non-empty title is re-sent even when the state is unchanged, so a new title reaches the
    // display; an unchanged state with an empty title sends nothing.
    if (state != shell.playerState || !p.displayedTitle.isEmpty())
        SetPlayerState(app, state, p.displayedTitle);
}

// ---- the playlist's song start ----

bool Player::SongStarter::startSong(int row, int startFlags) {
    // The row becomes the playlist's current item, then SongStart runs with the flags turned into
    // a request.
    m_app.playlist.curItem = row;
    return InBusyState(m_app, [&] { return SongStart(m_app, RequestFromFlags(startFlags)); });
}

bool Player::SongStarter::isPlaying() const {
    return m_app.player.playing;
}
bool Player::SongStarter::songLoaded() const {
    return m_app.player.songLoaded();
}

void Player::SongStarter::stopPlayback() {
    // The wish to play is cleared even with no song loaded; only a loaded song is stopped.
    m_app.player.playing = false;
    if (m_app.player.songLoaded())
        StopPlayback(m_app, true);
}

void Player::SongStarter::leavePlayingState() {
    m_app.player.playing = false;
    // Disarming auto play keeps the tick's automatic attempt from starting playback again.
    m_app.player.autoPlayArmed = false;
    RefreshPlayerStateDisplay(m_app);
}

bool Player::SongStarter::streamPlaying() const {
    Player& p = m_app.player;
    return p.songLoaded() && p.current() != nullptr && p.current()->isStream;
}

void Player::SongStarter::stopStream() {
    if (m_app.player.songLoaded())
        StopPlayback(m_app, true);
}

bool Player::SongStarter::trackerPlaying() const {
    // A tracker counts only in class none, so an exclusive tracker is not reported here.
    return m_app.player.songLoaded() && m_app.player.currentKind == kKindTracker &&
           m_app.player.currentClass == kClassNone;
}

void Player::SongStarter::setTrackerLooping(bool on) {
    if (const PlaybackSlot* s = m_app.player.current())
        song_calls::UpdateLooping(m_app.sound.layer, s->handle, on);
}

// ---- the playlist file's resume ----

PlaybackSnapshot Player::Restorer::snapshot() const {
    Player& p = m_app.player;
    PlaybackSnapshot snap;
    const PlaybackSlot* s = p.current();
    // Not playing or nothing loaded gives a default snapshot. A stream records its station text.
    // CD audio returns with only the paused flag set. A song records its layer position and the
    // time since its start, or 0 while the start time is -1.
    if (!p.playing || !p.songLoaded() || s == nullptr)
        return snap;
    snap.paused = p.paused;
    if (s->isStream) {
        snap.kind = PlaybackSnapshot::Kind::Stream;
        snap.station = p.currentStream;
        return snap;
    }
    if (p.currentKind == kKindCdAudio)
        return snap;
    snap.kind = PlaybackSnapshot::Kind::Song;
    snap.positionMs = song_calls::Position(m_app.sound.layer, s->handle);
    snap.elapsedMs = p.songStartTime < 0 ? 0 : m_app.clock.steadyMs() - p.songStartTime;
    return snap;
}

bool Player::Restorer::streamsSupported() const {
    return m_app.sound.streamsPlayable;
}

void Player::Restorer::setPlaying(bool on) {
    m_app.player.playing = on;
    if (!on)
        m_app.player.autoPlayArmed = false;
    RefreshPlayerStateDisplay(m_app);
}

bool Player::Restorer::startStream(const QString& station, bool paused) {
    const int flags = kStartForced | (paused ? kStartPaused : 0);
    // The start is always forced, and paused if asked. It succeeds only when SongStart returns
    // true and a song is loaded afterwards.
    return InBusyState(m_app, [&] { return SongStart(m_app, RequestFromFlags(flags, station)); }) &&
           m_app.player.songLoaded();
}

bool Player::Restorer::startSong(int row, bool paused, bool fade) {
    m_app.playlist.curItem = row;
    const int flags = kStartForced | (paused ? kStartPaused : 0) | (fade ? kStartFadeOld : 0);
    return InBusyState(m_app, [&] { return SongStart(m_app, RequestFromFlags(flags)); }) &&
           m_app.player.songLoaded();
}

std::int64_t Player::Restorer::songLengthMs() const {
    return m_app.player.currentLength;
}

void Player::Restorer::seek(std::int64_t positionMs) {
    if (const PlaybackSlot* s = m_app.player.current())
        song_calls::Seek(m_app.sound.layer, s->handle, static_cast<int>(positionMs));
}

void Player::Restorer::shiftStartBack(std::int64_t elapsedMs) {
    // Moves the start time earlier so the elapsed count includes time played before the restore.
    // Example: start 50000 and elapsed 20000 give 30000. Nothing changes while the start time is
    // -1.
    if (m_app.player.songStartTime >= 0)
        m_app.player.songStartTime -= elapsedMs;
}

bool Player::Restorer::fadeRunning() const {
    const PlaybackSlot* s = m_app.player.current();
    return s != nullptr && s->tear.active();
}

void Player::Restorer::fadeIn(int ms) {
    Player& p = m_app.player;
    if (p.currentSlot < 0)
        return;
    PlaybackSlot& s = p.slot(p.currentSlot);
    // The level and the layer volume go to 0 first, so the plain tear on the current slot starts
    // from silence.
    s.tear.level = 0;
    song_calls::SetVolume(m_app.sound.layer, s.handle, 0);
    StartTear(m_app, p.currentSlot, p.currentClass, TearType::Plain, 0, ms, 1);
}

void Player::Restorer::setFullVolume(int volume) {
    Player& p = m_app.player;
    if (p.currentSlot < 0)
        return;
    PlaybackSlot& s = p.slot(p.currentSlot);
    // Level 1 marks the slot as fully up, and the volume goes straight to the layer.
    s.tear.level = 1;
    song_calls::SetVolume(m_app.sound.layer, s.handle, volume);
}

} // namespace tarnel
