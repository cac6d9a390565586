#pragma once

#include "player/crossfade_tables.h"
#include "player/pattern_history.h"
#include "player/playback_slot.h"
#include "player/sound_font_menu.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <random>

namespace tarnel {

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

// The playback engine's state: the slots with their ramps and what plays now. The player's operations reach
// the playlist (song start), the playlist file (resume) and the sound system (end of song, waiting for fades)
// through the ports that `PlayerConnections` implements.
class Player {
public:
    static constexpr std::int64_t kNever = -1;

    Player() : tables(BuildCrossfadeTables()) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool songLoaded() const { return currentKind != kKindNone; }
    PlaybackSlot* current() {
        return currentSlot >= 0 ? &playbackSlots[static_cast<std::size_t>(currentSlot)] : nullptr;
    }
    PlaybackSlot& slot(int i) { return playbackSlots[static_cast<std::size_t>(i)]; }
    const PlaybackSlot& slot(int i) const { return playbackSlots[static_cast<std::size_t>(i)]; }
    // The layer's handle of the song that plays; 0 while none is loaded.
    std::int32_t currentHandle() const {
        return songLoaded() && currentSlot >= 0 ? playbackSlots[static_cast<std::size_t>(currentSlot)].handle
                                                : 0;
    }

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
    QString connectingStream; // the stream text of the connect that runs (loading state 2)
    QString currentStreamTitle;
    QString currentStreamHomepage;
    QString currentTitle;
    bool trackerLoopFlag = false;       // the tick saw the tracker loop
    bool failedCrossfadeQueued = false; // the queued song was too short to crossfade into
    bool startForced = false;           // the display keeps the current slot until another becomes current
    int forcedSlot = -1;
    bool remoteCommand = false; // a remote request runs the command: a song left is not removed as skipped
    bool endProcessing = false; // the tick skips its song checks meanwhile
    PatternHistory patternHistory;
    std::uint32_t transportStamp = 0; // tick stamp of the last transport command, 0 never
    SuspendedSong suspended;
    SoundFontMenu soundFontMenu;
    QString volumeTooltip;
    QString playModeTooltip;
    std::int64_t autoPlayStamp = kNever; // steady ms of the last automatic playback attempt

    // What the title displays show: the loudest slot.
    int displayedSlot = -1;
    QString displayedName;
    QString displayedTitle;
    bool displayedStream = false;
    bool audible = false;

    // The playlist's check of a song that failed to load (it may remove the row); unset: nothing is checked.
    std::function<void(int row)> missingSongCheck;
    // Reconnects the internet stream that plays when it fell silent; false or unset: it failed.
    std::function<bool()> reconnectStream;

    CrossfadeTables tables;
    std::mt19937 random{std::random_device{}()};
};

} // namespace tarnel
