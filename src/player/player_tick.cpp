#include "player/player_tick.h"

#include "app/application.h"
#include "player/end_after.h"
#include "player/end_of_song.h"
#include "player/layer_song_calls.h"
#include "player/session_state.h"
#include "player/sound_font_menu.h"
#include "player/transport.h"

#include <QDir>
#include <algorithm>

namespace tarnel {

namespace {

constexpr std::int64_t kAutoPlayEveryMs = 60000;
constexpr std::int64_t kDelayedAutoRefreshMs = 60000;
constexpr std::uint32_t kStreamSilenceMs = 8000;
constexpr std::uint32_t kStallMs = 1000;

// Where the engine looks for soundfonts besides the program's own folder.
const char* const kSoundFontFolders[] = {"/usr/share/sounds/sf2", "/usr/share/soundfonts"};

class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ReentryGuard() { m_flag = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& m_flag;
};

void Call(const std::function<void()>& hook) {
    if (hook)
        hook();
}

void EndSong(Application& app, bool crossfadeNow = false, bool introOrUserEnd = false,
             bool endAfter = false) {
    SongEnding e;
    e.crossfadeNow = crossfadeNow;
    e.introOrUserEnd = introOrUserEnd;
    e.endAfter = endAfter;
    EndOfSongProcessing(app, e);
}

void CheckFolderChanges(Application& app) {
    PlayerTickState& t = app.player.tick;
    if (!t.folders)
        return;
    bool soundFonts = false;
    for (int monitor : t.folders->poll()) {
        if (monitor == t.documentsMonitor)
            Call(app.player.hooks.quickMenus);
        else if (std::find(t.soundFontMonitors.begin(), t.soundFontMonitors.end(), monitor) !=
                 t.soundFontMonitors.end())
            soundFonts = true;
    }
    if (soundFonts)
        RefreshSoundFontMenu(app);
}

// Intro mode and the End-after minutes; true when the song was ended.
bool CheckIntroAndEndAfter(Application& app) {
    Player& p = app.player;
    const Settings& s = app.settings;
    const bool intro = s.IntroMode > 0;
    const int endAfter = EndAfterMinutes(s, p.currentKind);
    const PlaybackSlot* slot = p.current();
    if (p.endProcessing || !p.playing || app.playlist.count() == 0 || s.RepeatMode == 0 ||
        p.songStartTime < 0 || !(intro || endAfter > 0) || !p.songLoaded() || slot == nullptr ||
        slot->isStream || app.shell.busy || p.paused)
        return false;
    const std::int64_t elapsed = app.clock.steadyMs() - p.songStartTime;
    if (intro && elapsed > std::int64_t{s.IntroMode} * 1000) {
        app.log(QStringLiteral("Timer event: Ending song (IntroMode)"));
        p.songStartTime = -1;
        EndSong(app, true, true, false);
        return true;
    }
    if (endAfter > 0 && elapsed > std::int64_t{endAfter} * 60000) {
        app.log(QStringLiteral("Timer event: Ending song (End song after ... mins)"));
        p.songStartTime = -1;
        EndSong(app, true, false, true);
        return true;
    }
    return false;
}

void CheckSession(Application& app) {
    Player& p = app.player;
    PlayerTickState& t = p.tick;
    const bool active = t.session == nullptr || t.session->active();
    if (!active && app.settings.AutoPauseOnUserSwitch && !t.sessionLeft) {
        app.log(QStringLiteral("Leaving session"));
        t.sessionLeft = true;
        t.sessionPaused = p.playing && !p.paused;
        if (t.sessionPaused)
            TransportPauseToggle(app);
    } else if (active && t.sessionLeft) {
        app.log(QStringLiteral("ReEntering session"));
        t.sessionLeft = false;
        if (p.playing && p.paused && t.sessionPaused)
            TransportPauseToggle(app);
        t.sessionPaused = false;
    }
}

enum class AutoPlay { NotTried, Tried, Refreshed };

AutoPlay CheckAutoPlay(Application& app) {
    Player& p = app.player;
    PlayerTickState& t = p.tick;
    Playlist& pl = app.playlist;
    if (!app.settings.AutoPlay || !p.autoPlayArmed || p.paused || t.sessionPaused)
        return AutoPlay::NotTried;
    const std::int64_t now = app.clock.steadyMs();
    if (p.playing || t.autoPlayStamp == PlayerTickState::kNever) {
        t.autoPlayStamp = now;
        return AutoPlay::NotTried;
    }
    if (now - t.autoPlayStamp < kAutoPlayEveryMs)
        return AutoPlay::NotTried;
    app.log(p.delayedAutoRefreshPending
                ? QStringLiteral("Timer event: Attempting automatic playback (Delayed autorefresh)")
                : QStringLiteral("Timer event: Attempting automatic playback"));
    if (pl.count() > 0) {
        TransportPlay(app);
        t.autoPlayStamp = app.clock.steadyMs();
        p.delayedAutoRefreshPending = false;
        return AutoPlay::Tried;
    }
    if (pl.autoRefresh().hasDirectories()) {
        pl.autoRefresh().perform();
        p.delayedAutoRefreshPending = false;
        return AutoPlay::Refreshed;
    }
    t.autoPlayStamp = now;
    p.delayedAutoRefreshPending = false;
    return AutoPlay::Tried;
}

void CheckDelayedAutoRefresh(Application& app) {
    Player& p = app.player;
    if (!p.delayedAutoRefreshPending || app.shell.busy ||
        app.clock.steadyMs() - p.delayedAutoRefreshSince < kDelayedAutoRefreshMs)
        return;
    p.delayedAutoRefreshPending = false;
    if (p.hooks.delayedAutoRefresh) {
        p.hooks.delayedAutoRefresh();
    } else {
        app.playlist.autoRefresh().perform();
        app.playlist.view().directoryStructureChanged();
    }
}

void CheckStream(Application& app) {
    Player& p = app.player;
    const std::int32_t handle = p.current()->handle;
    const int position = song_calls::Position(app.sound.layer, handle);
    const std::uint32_t now = TickStamp(app.clock);
    if (position > 0 || p.paused) {
        p.lastProgress = now;
        Call(p.hooks.streamInfo);
    } else if (TickElapsed(p.lastProgress, now) > kStreamSilenceMs && !p.endProcessing && !app.shell.busy) {
        const bool restarted = p.hooks.restartStream && p.hooks.restartStream();
        if (!restarted)
            EndSong(app);
        return;
    }
    p.position = std::max(position, 0);
    Call(p.hooks.timeText);
}

// The song checks of a tracker module; true when the song was ended.
bool CheckTracker(Application& app, int position, bool checksAllowed, bool crossfadeAllowed) {
    Player& p = app.player;
    const Layer& layer = app.sound.layer;
    const LayerFunctions& fn = layer.fn();
    const std::int32_t handle = p.current()->handle;
    const int caps = layer.query(6);
    const auto u = static_cast<std::size_t>(std::clamp(p.crossfadeIndexInUse, 0, kCrossfadeRows - 1));
    const CrossfadeRow& ms = p.tables.ms[u];
    const CrossfadeRow& pat = p.tables.patterns[u];

    if (song_calls::TrackerFinished(layer, handle) && checksAllowed) {
        EndSong(app);
        return true;
    }
    if ((caps & 1) == 0)
        return false;
    int pattern = 0;
    if ((caps & 4) != 0) {
        pattern = fn.MusicGetPattern ? fn.MusicGetPattern(handle) : 0;
    } else {
        pattern = position;
        const int remaining = p.currentLength - position;
        if (crossfadeAllowed && p.currentLength > pat.minimumLength && remaining >= pat.windowLow &&
            remaining <= pat.windowHigh) {
            EndSong(app, true);
            return true;
        }
    }
    if (pattern != p.patternHistory.lastPattern) {
        p.patternHistory.lastPattern = pattern;
        if (p.patternHistory.markPlayed(pattern)) {
            p.trackerLoopFlag = true;
            const Playlist& pl = app.playlist;
            if (app.settings.EndSongMode == 1 && checksAllowed && app.settings.RepeatMode != 0 &&
                (pl.count() > 0 || app.playlist.autoRefresh().hasDirectories())) {
                EndSong(app, true);
                return true;
            }
        }
    }
    if ((caps & (1 | 8)) == (1 | 8) && (caps & 4) == 0 && fn.MusicTime && fn.MusicGetPatterns) {
        // Milliseconds per pattern, so the time windows apply.
        const std::int64_t perPattern = fn.MusicTime(handle);
        const std::int64_t total = perPattern * fn.MusicGetPatterns(handle);
        const std::int64_t left = total - pattern * perPattern;
        if (crossfadeAllowed && total > ms.minimumLength && left > ms.windowLow && left <= ms.windowHigh) {
            EndSong(app, true);
            return true;
        }
    }
    return false;
}

void CheckMillisecondSong(Application& app, int position, bool checksAllowed, bool crossfadeAllowed) {
    Player& p = app.player;
    const std::uint32_t now = TickStamp(app.clock);
    if (!checksAllowed) {
        // A paused song never counts as stalled.
        p.lastPosition = position;
        p.lastProgress = now;
        return;
    }
    if (position == p.currentLength) {
        EndSong(app);
        return;
    }
    if (position == p.lastPosition) {
        // The stamp keeps the time of the last change, so the stall is seen whatever the timer's jitter.
        if (TickElapsed(p.lastProgress, now) > kStallMs)
            EndSong(app);
        return;
    }
    p.lastPosition = position;
    p.lastProgress = now;
    const CrossfadeRow& row =
        p.tables.ms[static_cast<std::size_t>(std::clamp(p.crossfadeIndexInUse, 0, kCrossfadeRows - 1))];
    const int remaining = p.currentLength - position;
    if (crossfadeAllowed && p.currentLength > row.minimumLength && remaining > row.windowLow &&
        remaining <= row.windowHigh)
        EndSong(app, true);
}

void CheckSong(Application& app) {
    Player& p = app.player;
    const PlaybackSlot* slot = p.current();
    if (!p.songLoaded() || slot == nullptr)
        return;
    if (slot->isStream) {
        CheckStream(app);
        return;
    }
    const Settings& s = app.settings;
    Playlist& pl = app.playlist;
    const int position = song_calls::Position(app.sound.layer, slot->handle);
    p.position = position;
    Call(p.hooks.timeText);

    // The failed-crossfade mark belongs to the song queued with it; once the queue is gone, so is the mark.
    if (!pl.next.queued())
        p.failedCrossfadeQueued = false;
    const bool checksAllowed = !p.endProcessing && !app.shell.busy && !p.paused;
    const bool crossfadeAllowed = s.EndSongMode == 1 && checksAllowed && pl.count() > 0 &&
                                  !p.failedCrossfadeQueued &&
                                  !(s.RepeatMode == 0 && p.currentClass != kClassNone);
    if (p.currentKind == kKindTracker && CheckTracker(app, position, checksAllowed, crossfadeAllowed))
        return;
    if (p.currentKind != kKindTracker || (app.sound.layer.query(6) & 4) != 0)
        CheckMillisecondSong(app, position, checksAllowed, crossfadeAllowed);
}

} // namespace

void PlayerTick(Application& app) {
    Player& p = app.player;
    PlayerTickState& t = p.tick;
    if (t.deferredQuit && !app.shell.busy) {
        const std::function<void()> quit = std::move(t.deferredQuit);
        t.deferredQuit = nullptr;
        quit();
        return;
    }
    if (t.running || app.shell.quit)
        return;
    ReentryGuard guard(t.running);

    Call(p.hooks.timersViewCaption);
    Call(p.hooks.titleNotice);
    if (!app.shell.busy)
        Call(p.hooks.quickFind);
    CheckFolderChanges(app);
    Call(p.hooks.checkTimers);
    Call(p.hooks.trayRefresh);

    bool refreshOnly = false;
    if (!CheckIntroAndEndAfter(app)) {
        AutoPlay autoPlay = AutoPlay::NotTried;
        if (!app.shell.busy) {
            CheckSession(app);
            autoPlay = CheckAutoPlay(app);
        }
        refreshOnly = autoPlay == AutoPlay::Refreshed;
        if (autoPlay == AutoPlay::NotTried) {
            CheckDelayedAutoRefresh(app);
            CheckSong(app);
        }
    }
    if (!refreshOnly)
        Call(p.hooks.autoRefreshIntervals);
    Call(p.hooks.powerCountdown);
}

void StartFolderWatches(Application& app) {
    PlayerTickState& t = app.player.tick;
    t.folders = std::make_unique<FolderChangeWatch>();
    t.documentsMonitor = t.folders->add(app.locations.documentsFolder);
    t.soundFontMonitors.clear();
    QStringList folders{app.locations.programDir};
    for (const char* folder : kSoundFontFolders)
        folders.append(QString::fromLatin1(folder));
    for (const QString& folder : folders)
        if (const int monitor = t.folders->add(folder); monitor >= 0)
            t.soundFontMonitors.push_back(monitor);
}

} // namespace tarnel
