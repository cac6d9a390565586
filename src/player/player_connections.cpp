/*
 * Implements the three adapters that PlayerConnections holds, through which the playlist, the
 * playlist file and the sound system reach the player. The song starter turns playlist requests
 * into SongStart calls in the busy state and stops or reports playback. The restorer captures what
 * plays as a snapshot and rebuilds it: it starts a stream or song, seeks, shifts the start time
 * and fades in. The sound player answers the sound system's questions about exclusive songs,
 * suspends and resumes, waits for fade-outs, and turns valid end-of-song callbacks into
 * end-of-song processing.
 */
#include "player/player_connections.h"

#include "app/application.h"
#include "player/end_of_song.h"
#include "player/layer_song_calls.h"
#include "player/player_display.h"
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
    // Set and cleared only when the caller was not already busy, so nested starts keep an outer
    // busy stretch intact.
    const bool was = app.shell.busy;
    if (!was)
        app.setBusy(true);
    const bool result = work();
    if (!was)
        app.setBusy(false);
    return result;
}

} // namespace

PlayerConnections::PlayerConnections(Application& app) : m_starter(app), m_restorer(app), m_sound(app) {
    // The playlist, the playlist file and the sound system are given pointers to members, so this
    // object must outlive their use.
    app.playlist.connect(&m_starter);
    app.playbackRestore.connect(&m_restorer);
    app.sound.player = &m_sound;
}

// ---- the playlist's song start ----

bool PlayerConnections::SongStarter::startSong(int row, int startFlags) {
    m_app.playlist.curItem = row;
    // Sets the playlist's current item to the row before SongStart runs with the translated flags.
    return InBusyState(m_app, [&] { return SongStart(m_app, RequestFromFlags(startFlags)); });
}

bool PlayerConnections::SongStarter::isPlaying() const {
    return m_app.player.playing;
}
bool PlayerConnections::SongStarter::songLoaded() const {
    return m_app.player.songLoaded();
}

void PlayerConnections::SongStarter::stopPlayback() {
    // Clears the wish to play first; the layer stop runs only when something is loaded.
    m_app.player.playing = false;
    if (m_app.player.songLoaded())
        StopPlayback(m_app, true);
}

void PlayerConnections::SongStarter::leavePlayingState() {
    m_app.player.playing = false;
    // Also disarms auto play, so the tick does not start playback again by itself.
    m_app.player.autoPlayArmed = false;
    RefreshPlayerStateDisplay(m_app);
}

bool PlayerConnections::SongStarter::streamPlaying() const {
    Player& p = m_app.player;
    // True only for a loaded current slot marked as a stream.
    return p.songLoaded() && p.current() != nullptr && p.current()->isStream;
}

void PlayerConnections::SongStarter::stopStream() {
    if (m_app.player.songLoaded())
        StopPlayback(m_app, true);
}

bool PlayerConnections::SongStarter::trackerPlaying() const {
    // A tracker in an exclusive class is left out; only class none counts.
    return m_app.player.songLoaded() && m_app.player.currentKind == kKindTracker &&
           m_app.player.currentClass == kClassNone;
}

void PlayerConnections::SongStarter::setTrackerLooping(bool on) {
    // Without a current slot the looping request is dropped.
    if (const PlaybackSlot* s = m_app.player.current())
        song_calls::UpdateLooping(m_app.sound.layer, s->handle, on);
}

// ---- the playlist file's resume ----

PlaybackSnapshot PlayerConnections::Restorer::snapshot() const {
    Player& p = m_app.player;
    PlaybackSnapshot snap;
    const PlaybackSlot* s = p.current();
    // A default snapshot stands for "nothing to restore". CD audio also returns early, with only
    // paused copied.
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
    // Example: started at 10000 and now 70000 gives 60000 elapsed; a start time of -1 gives 0.
    snap.elapsedMs = p.songStartTime < 0 ? 0 : m_app.clock.steadyMs() - p.songStartTime;
    return snap;
}

bool PlayerConnections::Restorer::streamsSupported() const {
    return m_app.sound.streamsPlayable;
}

void PlayerConnections::Restorer::setPlaying(bool on) {
    m_app.player.playing = on;
    // Turning playback off also disarms auto play; either way the state display is refreshed.
    if (!on)
        m_app.player.autoPlayArmed = false;
    RefreshPlayerStateDisplay(m_app);
}

bool PlayerConnections::Restorer::startStream(const QString& station, bool paused) {
    const int flags = kStartForced | (paused ? kStartPaused : 0);
    // Forced, and paused on request. Success needs a loaded song afterwards as well as SongStart's
    // result.
    return InBusyState(m_app, [&] { return SongStart(m_app, RequestFromFlags(flags, station)); }) &&
           m_app.player.songLoaded();
}

bool PlayerConnections::Restorer::startSong(int row, bool paused, bool fade) {
    m_app.playlist.curItem = row;
    // The fade flag is added only when asked, for the old song.
    const int flags = kStartForced | (paused ? kStartPaused : 0) | (fade ? kStartFadeOld : 0);
    return InBusyState(m_app, [&] { return SongStart(m_app, RequestFromFlags(flags)); }) &&
           m_app.player.songLoaded();
}

std::int64_t PlayerConnections::Restorer::songLengthMs() const {
    return m_app.player.currentLength;
}

void PlayerConnections::Restorer::seek(std::int64_t positionMs) {
    if (const PlaybackSlot* s = m_app.player.current())
        song_calls::Seek(m_app.sound.layer, s->handle, static_cast<int>(positionMs));
}

void PlayerConnections::Restorer::shiftStartBack(std::int64_t elapsedMs) {
    // A start time of -1 stays -1, so a song with no running count is not shifted.
    if (m_app.player.songStartTime >= 0)
        m_app.player.songStartTime -= elapsedMs;
}

bool PlayerConnections::Restorer::fadeRunning() const {
    const PlaybackSlot* s = m_app.player.current();
    return s != nullptr && s->tear.active();
}

void PlayerConnections::Restorer::fadeIn(int ms) {
    Player& p = m_app.player;
    if (p.currentSlot < 0)
        return;
    PlaybackSlot& s = p.slot(p.currentSlot);
    // Level and layer volume drop to 0 before the plain tear starts, so the fade-in begins silent.
    s.tear.level = 0;
    song_calls::SetVolume(m_app.sound.layer, s.handle, 0);
    StartTear(m_app, p.currentSlot, p.currentClass, TearType::Plain, 0, ms, 1);
}

void PlayerConnections::Restorer::setFullVolume(int volume) {
    Player& p = m_app.player;
    if (p.currentSlot < 0)
        return;
    PlaybackSlot& s = p.slot(p.currentSlot);
    // Marks the slot as fully up and gives the layer the volume as passed in.
    s.tear.level = 1;
    song_calls::SetVolume(m_app.sound.layer, s.handle, volume);
}

// ---- the sound system's view of the player ----

bool PlayerConnections::SoundPlayer::exclusiveSongPlaying() const {
    const Player& p = m_app.player;
    // CD audio and exclusive trackers count; the internet stream class does not.
    return p.songLoaded() && (p.currentClass == kClassCdAudio || p.currentClass == kClassExclusiveTracker);
}

void PlayerConnections::SoundPlayer::suspendSong(int fadeMs) {
    // The fade length is passed through unchanged to SuspendSong.
    SuspendSong(m_app, fadeMs);
}

void PlayerConnections::SoundPlayer::resumeSong() {
    // Resuming always uses the Restart mode.
    ResumeSong(m_app, ResumeMode::Restart);
}

void PlayerConnections::SoundPlayer::waitForExclusiveFades() {
    // Classes 1 to 3 are checked in turn; only those with a pending fade-out count above zero are
    // waited on.
    for (int c = kClassExclusiveTracker; c < kExclusiveClasses; ++c)
        if (m_app.player.pendingFadeOuts[static_cast<std::size_t>(c)] > 0)
            WaitForRoom(m_app, c);
}

void PlayerConnections::SoundPlayer::waitForAllTears() {
    // A song that still plays has no tear to end; only fade-outs are waited for.
    if (!m_app.player.songLoaded() && m_app.player.slotsInUse >= 2)
        WaitForRoom(m_app, kAllSongs);
}

void PlayerConnections::SoundPlayer::songEnded(std::int32_t handle) {
    Player& p = m_app.player;
    const PlaybackSlot* s = p.current();
    // Ignores callbacks for a slot that has been replaced, for no song, for unwanted playback, or
    // while busy.
    if (s == nullptr || s->handle != handle || !p.songLoaded() || !p.playing || m_app.shell.busy)
        return;
    m_app.log(QStringLiteral("Callback valid, processing ;CheckAfter; procedure"));
    EndOfSongProcessing(m_app, {});
    m_app.log(QStringLiteral("Callback done"));
}

} // namespace tarnel
