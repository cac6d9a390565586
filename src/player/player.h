#pragma once

#include "player/crossfade_tables.h"
#include "player/pattern_history.h"
#include "player/playback_slot.h"
#include "player/player_hooks.h"
#include "player/player_tick_state.h"
#include "player/sound_font_menu.h"
#include "playlist/formats/own_playlist_playback.h"
#include "playlist/playlist_ports.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <random>

namespace tarnel {

class Application;

inline constexpr int kMaxPlaybackSlots = 16;

// The song taken away by a suspend (the sound system closes, files are deleted, a device goes), to be
// started again at the same place.
struct SuspendedSong {
    bool resumeNeeded = false;
    int position = 0;
    bool paused = false;
    bool stream = false;
    QString streamText;
};

// The playback engine's state: the slots with their ramps and what plays now. Created with the application;
// it plugs itself into the playlist (song start), the playlist file (resume) and the sound system (end of
// song, waiting for fades).
class Player {
public:
    explicit Player(Application& app);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool songLoaded() const { return currentKind != kKindNone; }
    PlaybackSlot* current() {
        return currentSlot >= 0 ? &playbackSlots[static_cast<std::size_t>(currentSlot)] : nullptr;
    }
    PlaybackSlot& slot(int i) { return playbackSlots[static_cast<std::size_t>(i)]; }
    // The song start as the playlist reaches it (connected at construction).
    SongStartPort& songStarter() { return m_starter; }

    std::array<PlaybackSlot, kMaxPlaybackSlots> playbackSlots;
    int slotsInUse = 0;
    std::array<int, kExclusiveClasses> pendingFadeOuts{};
    int currentSlot = -1;  // the song that plays
    int nextSlot = -1;     // reserved for the next song
    int previousSlot = -1; // the song being replaced

    bool playing = false; // the user wants playback
    bool paused = false;
    bool autoPlayArmed = false;
    int currentKind = kKindNone;
    int currentClass = kClassNone;
    int currentLength = 0;
    int position = 0;
    int lastPosition = -1;
    std::int64_t songStartTime = -1; // steady ms; -1 while nothing counts
    std::uint32_t lastProgress = 0;  // tick stamp
    int crossfadeIndexInUse = 0;
    int loadingState = 0; // 1 loading a playlist song, 2 connecting to a stream
    QString currentStream;
    QString currentStreamTitle;
    QString currentStreamHomepage;
    QString currentTitle;
    bool trackerLoopFlag = false;       // the tick saw the tracker loop
    bool failedCrossfadeQueued = false; // the queued song was too short to crossfade into
    bool startForced = false;           // the display keeps the current slot until another becomes current
    int forcedSlot = -1;
    bool endProcessing = false; // the tick skips its song checks meanwhile
    PatternHistory patternHistory;
    std::uint32_t transportStamp = 0; // tick stamp of the last transport command, 0 never
    bool delayedAutoRefreshPending = false;
    std::int64_t delayedAutoRefreshSince = 0; // steady ms
    SuspendedSong suspended;
    SoundFontMenu soundFontMenu;
    QString volumeTooltip;
    QString playModeTooltip;
    PlayerTickState tick;
    PlayerHooks hooks;

    // What the title displays show: the loudest slot.
    int displayedSlot = -1;
    QString displayedName;
    QString displayedTitle;
    bool displayedStream = false;
    bool audible = false;

    // The playlist's check of a song that failed to load (it may remove the row); unset: nothing is checked.
    std::function<void(int row)> missingSongCheck;
    // The End song button's highlight during the MiniDisk pause.
    std::function<void(bool on)> highlightEndSong;

    CrossfadeTables tables;
    std::mt19937 random{std::random_device{}()};

private:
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

    SongStarter m_starter;
    Restorer m_restorer;
};

// Refreshes the player state display from the player (loading, fading, playing, paused, stopped).
void RefreshPlayerStateDisplay(Application& app);

} // namespace tarnel
