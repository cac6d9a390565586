/*
 * Declares the owner of the three adapters through which the playlist, the playlist file and the
 * sound system reach the player. Each adapter keeps a reference to the application and turns its
 * port's calls into work on the application's player. The constructor registers them with their
 * users, and only the song starter is handed out afterwards.
 */
#pragma once

#include "playlist/formats/own_playlist_playback.h"
#include "playlist/playlist_ports.h"
#include "sound/sound_ports.h"

#include <cstdint>

namespace tarnel {

class Application;

// Plugs the player into the parts below it that reach playback through ports: the playlist (song start),
// the playlist file (resume) and the sound system (end of song, suspending, waiting for fades). The
// application creates one for its whole run.
class PlayerConnections {
public:
    // Copying is deleted because the playlist, the playlist file and the sound system keep
    // pointers to the members; a copy would leave them pointing at the original.
    explicit PlayerConnections(Application& app);
    PlayerConnections(const PlayerConnections&) = delete;
    PlayerConnections& operator=(const PlayerConnections&) = delete;

    // Returns the starter as its port type; the reference is valid as long as this object.
    SongStartPort& songStarter() { return m_starter; }

private:
    // Playlist side: starts a row with start flags, reports and stops playback or a stream, and
    // switches tracker looping.
    class SongStarter final : public SongStartPort {
    public:
        explicit SongStarter(Application& app) : m_app(app) {}
        bool startSong(int row, int startFlags) override;
        bool isPlaying() const override;
        bool songLoaded() const override;
        void stopPlayback() override;
        void leavePlayingState() override;
        bool streamPlaying() const override;
        void stopStream() override;
        bool trackerPlaying() const override;
        void setTrackerLooping(bool on) override;

    private:
        Application& m_app;
    };
    // Resume side: takes a snapshot of what plays and rebuilds it by starting a stream or song,
    // seeking, shifting the start time, and fading in or setting full volume.
    class Restorer final : public PlaybackRestorePort {
    public:
        explicit Restorer(Application& app) : m_app(app) {}
        PlaybackSnapshot snapshot() const override;
        bool streamsSupported() const override;
        void setPlaying(bool on) override;
        bool startStream(const QString& station, bool paused) override;
        bool startSong(int row, bool paused, bool fade) override;
        std::int64_t songLengthMs() const override;
        void seek(std::int64_t positionMs) override;
        void shiftStartBack(std::int64_t elapsedMs) override;
        bool fadeRunning() const override;
        void fadeIn(int ms) override;
        void setFullVolume(int volume) override;

    private:
        Application& m_app;
    };
    // Sound-system side: reports exclusive songs, suspends and resumes, waits for fade-outs and
    // receives end-of-song callbacks.
    class SoundPlayer final : public SoundPlayerPort {
    public:
        explicit SoundPlayer(Application& app) : m_app(app) {}
        bool exclusiveSongPlaying() const override;
        void suspendSong(int fadeMs) override;
        void resumeSong() override;
        void waitForExclusiveFades() override;
        void waitForAllTears() override;
        void songEnded(std::int32_t handle) override;

    private:
        Application& m_app;
    };

    // Declared in the same order as the constructor's initializer list, which is the order they
    // are built.
    SongStarter m_starter;
    Restorer m_restorer;
    SoundPlayer m_sound;
};

} // namespace tarnel
