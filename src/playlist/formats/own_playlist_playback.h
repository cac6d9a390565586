#pragma once

#include <QString>
#include <cstdint>

namespace tarnel {

// What the player holds when a playlist is saved: written as the current position or the current stream.
struct PlaybackSnapshot {
    enum class Kind {
        None,   // stopped, or a CD-audio track: nothing to resume
        Song,   // a playlist song is loaded
        Stream, // an internet stream is loaded
    };
    Kind kind = Kind::None;
    bool paused = false;
    std::int64_t positionMs = 0;
    std::int64_t elapsedMs = 0; // since the song was started, pauses included
    QString station;            // Stream: address, CR, caption, CR, homepage
};

// How a player state read from a playlist file asks to be resumed.
enum class ResumeState { None, Paused, Playing, StreamPaused, StreamPlaying };

// The player as the own playlist file needs it: what to save, and how to resume what was saved. The song
// start connects it; until then nothing plays and nothing is resumed.
class PlaybackRestorePort {
public:
    virtual ~PlaybackRestorePort() = default;

    virtual PlaybackSnapshot snapshot() const = 0;
    virtual bool streamsSupported() const = 0;

    // Enters or leaves the playing state.
    virtual void setPlaying(bool on) = 0;
    // Starts the stream described by a station string, paused or playing; true when it started.
    virtual bool startStream(const QString& station, bool paused) = 0;
    // Starts playlist row `row`, paused or playing; `fade` lets it fade as configured. True when it started.
    virtual bool startSong(int row, bool paused, bool fade) = 0;
    // The song that was just started.
    virtual std::int64_t songLengthMs() const = 0;
    virtual void seek(std::int64_t positionMs) = 0;
    // Moves the song's start time back so that elapsed-time displays continue where they were.
    virtual void shiftStartBack(std::int64_t elapsedMs) = 0;
    virtual bool fadeRunning() const = 0;
    // Raises the started song from silence over `ms`.
    virtual void fadeIn(int ms) = 0;
    // Sets the started song to full level and the given volume at once.
    virtual void setFullVolume(int volume) = 0;
};

// Where the port is plugged in; unplugged it reports a stopped player that cannot start anything.
class PlaybackRestoreHook {
public:
    PlaybackRestorePort& port() { return m_port ? *m_port : static_cast<PlaybackRestorePort&>(m_none); }
    const PlaybackRestorePort& port() const {
        return m_port ? *m_port : static_cast<const PlaybackRestorePort&>(m_none);
    }
    void connect(PlaybackRestorePort* port) { m_port = port; }

private:
    class NoPlayback final : public PlaybackRestorePort {
    public:
        PlaybackSnapshot snapshot() const override { return {}; }
        bool streamsSupported() const override { return false; }
        void setPlaying(bool) override {}
        bool startStream(const QString&, bool) override { return false; }
        bool startSong(int, bool, bool) override { return false; }
        std::int64_t songLengthMs() const override { return 0; }
        void seek(std::int64_t) override {}
        void shiftStartBack(std::int64_t) override {}
        bool fadeRunning() const override { return false; }
        void fadeIn(int) override {}
        void setFullVolume(int) override {}
    };
    PlaybackRestorePort* m_port = nullptr;
    NoPlayback m_none;
};

} // namespace tarnel
