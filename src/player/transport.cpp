/*
 * Turns transport commands into player actions. Most public entry points return while the program
 * is busy, stamp the time in CommonStep, and then use Play, PauseToggle, StopPlayback, the
 * playlist's stepping or the song_calls wrappers. Longer operations hold a BusyScope so they
 * cannot be re-entered. Player and Settings are the shared state. SuspendSong fills p.suspended
 * with position, pause and stream; ResumeSong copies that record, clears it and acts on it.
 */
#include "player/transport.h"

#include "app/application.h"
#include "player/end_of_song.h"
#include "player/layer_song_calls.h"
#include "player/pattern_history.h"
#include "player/player_display.h"
#include "player/song_start.h"
#include "player/start_flags.h"
#include "player/start_tear.h"
#include "player/stop_playback.h"
#include "player/tracker_loop.h"
#include "playlist/next_song.h"
#include "playlist/random_pick.h"
#include "playlist/remove_current_song.h"
#include "playlist/song_advance.h"
#include "sound/sound_operations.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

namespace {

constexpr int kFadeMs = 2000;
// A seek is dropped if it comes less than this long after the last transport stamp, which other
// commands also set.
constexpr std::uint32_t kSeekGuardMs = 200;
// For non-pattern songs the seek step is a sixteenth of the length, clamped to these bounds. A
// 600000 ms song gives 37500 ms; a 120000 ms song gives 20000.
constexpr int kMinSeekStepMs = 20000;
constexpr int kMaxSeekStepMs = 180000;
constexpr int kVolumeStep = 10;
constexpr int kMaxVolume = 255;

// Menu codes.
constexpr int kRepeatSingleCode = 110;
constexpr int kRepeatRandomCode = 112;
constexpr int kIntroModeCode = 119;
constexpr int kRemovePlayedCode = 322;
constexpr int kVolumeUpCode = 341;
constexpr int kVolumeDownCode = 342;
// kMuteCode through kVolume100Code form one radio group of 11 items. SetVolume picks item value ×
// 10 / 255.
constexpr int kMuteCode = 345;
constexpr int kVolume100Code = 355;

// String ids.
constexpr int kVolumeTooltip = 1150;
constexpr int kPlayModeTooltip = 1160;
// The play-mode name id is this + 2 × RepeatMode, + 1 with intro mode. For example, random with
// intro gives 1167.
constexpr int kFirstPlayModeName = 1162;
constexpr int kCtrlName = 3980;
constexpr int kShiftName = 3982;

// Enters the busy state for its lifetime, leaving it as it was found.
class BusyScope {
public:
    // Busy is entered and left only if it was not already set, so a nested scope leaves the outer
    // busy state untouched.
    explicit BusyScope(Application& app) : m_app(app), m_was(app.shell.busy) {
        if (!m_was)
            app.setBusy(true);
    }
    ~BusyScope() {
        if (!m_was)
            m_app.setBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Application& m_app;
    bool m_was;
};

// The sign is the switch. TransportToggleIntroMode negates the value, so its magnitude survives
// turning the mode off and on again.
bool IntroModeOn(const Settings& s) {
    return s.IntroMode > 0;
}

bool StreamPlaying(Application& app) {
    const PlaybackSlot* s = app.player.current();
    return app.player.songLoaded() && s != nullptr && s->isStream;
}

// Layer query 6 bit 2: tracker positions are milliseconds, not patterns.
bool CountsPatterns(const Application& app) {
    return app.player.currentKind == kKindTracker && (app.sound.layer.query(6) & 4) == 0;
}

void DisarmAutoPlay(Player& p) {
    p.autoPlayArmed = false;
}

// What every transport command does first; a skipped song leaves the playlist when the user wants that.
void CommonStep(Application& app, bool skipsSong, bool holdPosition) {
    // This stamp is what TransportSeek's 200 ms guard measures against. A song is removed only for
    // a skipping command, with RemoveSkippedSongs on, a song loaded, and no remote command.
    app.player.transportStamp = TickStamp(app.clock);
    if (skipsSong && app.settings.RemoveSkippedSongs && app.player.songLoaded() && !app.player.remoteCommand)
        RemoveCurrentSong(app, holdPosition);
}

void Unpause(Application& app) {
    Player& p = app.player;
    p.paused = false;
    PlaybackSlot* s = p.current();
    if (s != nullptr) {
        const Layer& layer = app.sound.layer;
        p.startForced = true;
        p.forcedSlot = p.currentSlot;
        app.ports.display.showTitleNotice();
        // With Fading, or with a ramp already running on the slot, the song fades in over 2 s. A
        // slot with no ramp is first set to level 0 and unpaused silently, so the fade starts from
        // nothing. A running ramp is replaced from its present level.
        if (app.settings.Fading || s->tear.active()) {
            if (!s->tear.active()) {
                s->tear.level = 0;
                song_calls::SetVolume(layer, s->handle, 0);
                song_calls::SetPause(layer, s->handle, false);
            }
            StartTear(app, p.currentSlot, p.currentClass, TearType::FadeIn, 0, kFadeMs, 1);
        } else {
            // Without fading, the volume is set before unpausing, so the song resumes at full
            // Volume.
            song_calls::SetVolume(layer, s->handle, app.settings.Volume);
            song_calls::SetPause(layer, s->handle, false);
            s->tear.level = 1;
        }
    }
    // Intro mode and the End-after minutes count again from here.
    p.songStartTime = app.clock.steadyMs();
    p.lastProgress = TickStamp(app.clock);
    app.log(QStringLiteral("Sound unpaused"));
    RefreshPlayerStateDisplay(app);
}

void Pause(Application& app) {
    Player& p = app.player;
    // songStartTime -1 stops the intro and End-after count while paused; Unpause sets it again.
    p.songStartTime = -1;
    p.paused = true;
    if (PlaybackSlot* s = p.current()) {
        // The PauseFade ramp goes to 0, and its end action pauses the song. Level 1 is assumed
        // when no ramp was running.
        if (app.settings.Fading || s->tear.active()) {
            if (!s->tear.active())
                s->tear.level = 1;
            StartTear(app, p.currentSlot, p.currentClass, TearType::PauseFade, 0, kFadeMs, 0);
        } else {
            song_calls::SetPause(app.sound.layer, s->handle, true);
            s->tear.level = 0;
        }
    }
    app.log(QStringLiteral("Sound paused"));
    RefreshPlayerStateDisplay(app);
}

void PauseToggle(Application& app) {
    Player& p = app.player;
    // With nothing playing or loaded, only the paused flag is cleared.
    if (!p.playing || !p.songLoaded()) {
        p.paused = false;
        return;
    }
    if (p.paused)
        Unpause(app);
    else
        Pause(app);
}

// The play command without the busy check: start-up and auto-play use it as well.
void Play(Application& app) {
    Player& p = app.player;
    Playlist& pl = app.playlist;
    // A paused song is only unpaused, without restarting.
    if (p.playing && p.paused) {
        PauseToggle(app);
        return;
    }
    p.playing = true;
    // playing is set before the scope. autoPlayArmed stays true until a stop or failure disarms
    // it.
    BusyScope busy(app);
    p.autoPlayArmed = true;
    if (p.songLoaded()) {
        const PlaybackSlot* s = p.current();
        const bool stream = s != nullptr && s->isStream;
        // A loaded stream is left playing untouched. A file restarts, either after a 2 s
        // RestartFade or at once.
        if (!stream && s != nullptr) {
            if (app.settings.Fading || s->tear.active())
                StartTear(app, p.currentSlot, p.currentClass, TearType::RestartFade, 0, kFadeMs, 0);
            else
                RestartSong(app);
        }
    } else {
        // An empty playlist with auto-refresh directories is refreshed once before deciding
        // whether anything can play.
        if (pl.count() == 0 && pl.autoRefresh().hasDirectories())
            pl.autoRefresh().perform(AutoRefreshCause::RanEmpty);
        if (pl.count() == 0) {
            p.playing = false;
        } else if (!SongStart(app, RequestFromFlags(kStartForced))) {
            StepCurrent(app, +1, false, true, kStartForced);
        }
    }
    // songStartTime is set only if a song is loaded after all this.
    if (p.songLoaded())
        p.songStartTime = app.clock.steadyMs();
    app.ports.display.songTitleChanged();
    RefreshPlayerStateDisplay(app);
}

void ChangeVolume(Application& app, int value) {
    if (app.shell.busy)
        return;
    // Volume keys remember the new value, so the menu and the tooltip follow.
    SetVolume(app, std::clamp(value, 0, kMaxVolume), true);
}

} // namespace

void TransportPrevious(Application& app) {
    if (app.shell.busy)
        return;
    CommonStep(app, true, true);
    // Removing a skipped song keeps the playlist position (holdPosition true) for Previous only.
    PlayNextCommand(app, true, -1, kStartFadeOld | kStartForced);
}

void TransportNext(Application& app) {
    if (app.shell.busy)
        return;
    CommonStep(app, true, false);
    PlayNextCommand(app, true, +1, kStartFadeOld | kStartForced);
}

void TransportPlay(Application& app) {
    if (app.shell.busy)
        return;
    CommonStep(app, false, false);
    Play(app);
}

void TransportPlayOrPause(Application& app) {
    // Both branches keep their own busy check.
    if (app.player.playing)
        TransportPauseToggle(app);
    else
        TransportPlay(app);
}

void TransportPauseToggle(Application& app) {
    if (app.shell.busy)
        return;
    CommonStep(app, false, false);
    PauseToggle(app);
}

void TransportStop(Application& app) {
    if (app.shell.busy)
        return;
    CommonStep(app, false, false);
    Player& p = app.player;
    // A queued next song is cleared, and that is all this press does, even in kiosk mode.
    if (app.playlist.next.queued()) {
        ClearNextSong(app);
        p.failedCrossfadeQueued = false;
        return;
    }
    // In kiosk mode, or when nothing plays, a stop does nothing more.
    if (app.shell.kiosk || !p.playing)
        return;
    BusyScope busy(app);
    p.playing = false;
    // A fade is asked for, but StopPlayback still applies the Fading setting and the paused state.
    StopPlayback(app, true);
    DisarmAutoPlay(p);
    app.ports.display.songTitleChanged();
}

void TransportEndSong(Application& app) {
    if (app.shell.busy)
        return;
    Player& p = app.player;
    // It counts as a skip only when played songs are not removed anyway and something is playing.
    CommonStep(app, !app.settings.RemovePlayedSongs && p.playing, false);
    if (!p.playing)
        return;
    bool fade = true;
    // A paused song ends outright: no fade, playing stops and auto-play is disarmed.
    if (p.paused) {
        p.playing = false;
        p.paused = false;
        DisarmAutoPlay(p);
        fade = false;
    }
    SongEnding ending;
    ending.crossfadeNow = fade;
    ending.endCommand = true;
    ending.introOrUserEnd = true;
    EndOfSongProcessing(app, ending);
}

void TransportSeek(Application& app, int direction) {
    Player& p = app.player;
    const std::uint32_t now = TickStamp(app.clock);
    // A stamp of 0 means no transport command yet, so the guard is skipped.
    if (p.transportStamp != 0 && TickElapsed(p.transportStamp, now) < kSeekGuardMs)
        return;
    if (app.shell.busy || !p.songLoaded() || p.current() == nullptr)
        return;
    p.transportStamp = now;
    const std::int32_t handle = p.current()->handle;
    const Layer& layer = app.sound.layer;
    const int position = song_calls::Position(layer, handle);
    const int sign = direction < 0 ? -1 : 1;
    int target = 0;
    if (CountsPatterns(app)) {
        target = position + sign;
    } else {
        const int step = std::clamp(p.currentLength / 16, kMinSeekStepMs, kMaxSeekStepMs);
        target = position + sign * step;
    }
    // The target is clamped to 0..length, and a negative length gives an upper bound of 0.
    target = std::clamp(target, 0, std::max(p.currentLength, 0));
    // Seeking to the very end would end the song; that is the End song command's business.
    if (target >= p.currentLength)
        return;
    song_calls::Seek(layer, handle, target);
    if (p.currentKind == kKindTracker)
        ResetPatternHistory(app);
}

void TransportSeekToBar(Application& app, int x, int barOffset, int barWidth) {
    Player& p = app.player;
    if (app.shell.busy || app.shell.kiosk || !p.songLoaded() || StreamPlaying(app) || p.currentLength <= 0 ||
        barWidth <= 0)
        return;
    // The target scales with currentLength. For example, x 150, offset 0, width 300 and length
    // 240000 give 120000.
    const double exact = static_cast<double>(x + barOffset) * p.currentLength / barWidth;
    const long long target = std::llround(exact);
    // Clicks outside the bar are dropped, not clamped.
    if (target < 0 || target > p.currentLength)
        return;
    song_calls::Seek(app.sound.layer, p.current()->handle, static_cast<int>(target));
    if (p.currentKind == kKindTracker)
        ResetPatternHistory(app);
}

void TransportVolumeUp(Application& app) {
    ChangeVolume(app, app.settings.Volume + kVolumeStep);
}

void TransportVolumeDown(Application& app) {
    ChangeVolume(app, app.settings.Volume - kVolumeStep);
}

void TransportVolumeMute(Application& app) {
    ChangeVolume(app, 0);
}

void TransportVolumePercent(Application& app, int tenths) {
    // n × 25.5, truncated: 10 % = 25, 50 % = 127, 100 % = 255.
    ChangeVolume(app, std::clamp(tenths, 0, 10) * 255 / 10);
}

void TransportVolumeSlider(Application& app, int mouseX, int barWidth, int knobWidth) {
    if (app.shell.kiosk)
        return;
    // Usable pixels, with the mouse taken as the knob's centre. Bar 110 and knob 9 give range 100;
    // mouseX 54 gives x 50 and volume 127.
    const int range = barWidth - knobWidth - 1;
    if (range <= 0)
        return;
    const int x = std::clamp(mouseX - knobWidth / 2, 0, range);
    SetVolume(app, x * kMaxVolume / range, true);
}

void SetVolume(Application& app, int value, bool remember) {
    value = std::clamp(value, 0, kMaxVolume);
    Player& p = app.player;
    if (remember) {
        app.settings.Volume = value;
        // The radio item is value × 10 / 255. For example, 127 gives item 4, so code 349 is
        // checked.
        app.commands.radioCheck(kMuteCode, kVolume100Code, kMuteCode + value * 10 / 255);
        // In kiosk mode, the up and down commands follow only with the volume switch.
        if (!app.shell.kiosk || app.shell.switches.volume) {
            app.commands.enable(kVolumeUpCode, value < kMaxVolume);
            app.commands.enable(kVolumeDownCode, value > 0);
        }
    }
    // A slot under a ramp is left alone, because AdvanceTear sets its volume on every step.
    if (const PlaybackSlot* s = p.current(); s != nullptr && p.songLoaded() && !s->tear.active())
        song_calls::SetVolume(app.sound.layer, s->handle, value);
    // The percentage is rounded, so 127 shows as 50.
    p.volumeTooltip =
        Fill(app.str(kVolumeTooltip), {{u"$V", QString::number(std::lround(value * 100.0 / 255))},
                                       {u"$S", app.str(kShiftName)},
                                       {u"$C", app.str(kCtrlName)}});
    if (remember)
        app.ports.display.volumeChanged();
}

void TransportSetRepeatMode(Application& app, int mode) {
    if (app.shell.busy)
        return;
    app.settings.RepeatMode = std::clamp(mode, 0, 2);
    ApplyPlayMode(app);
}

void TransportToggleRepeatMode(Application& app) {
    TransportSetRepeatMode(app, (app.settings.RepeatMode + 1) % 3);
}

void TransportToggleIntroMode(Application& app) {
    if (app.shell.busy)
        return;
    // Negation keeps 0 at 0, so a zero IntroMode stays off.
    app.settings.IntroMode = -app.settings.IntroMode;
    ApplyPlayMode(app);
}

void ApplyPlayMode(Application& app) {
    const Settings& s = app.settings;
    Player& p = app.player;
    const bool intro = IntroModeOn(s);
    app.commands.radioCheck(kRepeatSingleCode, kRepeatRandomCode, kRepeatSingleCode + s.RepeatMode);
    app.commands.enable(kRemovePlayedCode, s.RepeatMode != 0);
    app.commands.enable(kIntroModeCode, s.RepeatMode != 0);
    app.commands.check(kIntroModeCode, intro);
    // Only a tracker in class kClassNone gets looping. It loops with repeat single and no queued
    // next song.
    if (p.songLoaded() && p.currentKind == kKindTracker && p.currentClass == kClassNone && p.current())
        song_calls::UpdateLooping(app.sound.layer, p.current()->handle,
                                  s.RepeatMode == 0 && !app.playlist.next.queued());
    p.playModeTooltip = Fill(app.str(kPlayModeTooltip),
                             {{u"$", app.str(kFirstPlayModeName + 2 * s.RepeatMode + (intro ? 1 : 0))}});
    app.ports.display.playModeChanged();
}

void UpdateTrackerPanning(Application& app) {
    Player& p = app.player;
    const LayerFunctions& fn = app.sound.layer.fn();
    const PlaybackSlot* s = p.current();
    // Nothing is done unless a tracker in kClassNone is loaded and the layer offers UpdatePanning.
    if (!p.songLoaded() || s == nullptr || p.currentKind != kKindTracker || p.currentClass != kClassNone ||
        !fn.UpdatePanning)
        return;
    // A MIDI song takes the pan as its balance, which stays centred.
    if (fn.IsStreamMIDI && fn.IsStreamMIDI(s->handle) != 0)
        return;
    fn.UpdatePanning(s->handle, app.settings.TrackerPanSeperation);
}

void TransportPopupSoundFontMenu(Application& app) {
    if (app.shell.busy || app.shell.kiosk || app.sound.layer.query(24) == 0)
        return;
    app.ports.menus.popupSoundFontMenu();
}

void TransportChooseSoundFont(Application& app, int commandId) {
    if (app.shell.busy || app.shell.kiosk)
        return;
    const SoundFontMenu& menu = app.player.soundFontMenu;
    int k = -1;
    // The 6500 range is checked first because it lies above 6000. k indexes the menu, which stands
    // for soundfont offset + k.
    if (commandId >= SoundFontMenu::kFirstGlobalCommand)
        k = commandId - SoundFontMenu::kFirstGlobalCommand;
    else if (commandId >= SoundFontMenu::kFirstCommand)
        k = commandId - SoundFontMenu::kFirstCommand;
    if (k < 0 || k >= menu.entries.size())
        return;
    const QString file = app.sound.layer.soundFontFileName(k + menu.offset);
    // Choosing the SoundFont already set, compared case-insensitively, does nothing.
    if (file.isEmpty() || file.compare(app.settings.SoundFont, Qt::CaseInsensitive) == 0)
        return;
    app.settings.SoundFont = file;
    ApplySoundSettings(app, true, true, true);
    // The radio mark moves only after the sound settings were applied.
    app.player.soundFontMenu.current = k;
    app.ports.menus.soundFontMenuChanged();
}

void TransportResetSoundSystem(Application& app) {
    if (app.shell.busy)
        return;
    ResetSoundSystem(app);
}

void SuspendSong(Application& app, int fadeMs) {
    Player& p = app.player;
    SuspendedSong& s = p.suspended;
    // The record is cleared first, so a stopped player leaves nothing to resume.
    s = SuspendedSong{};
    if (!p.playing)
        return;
    const PlaybackSlot* slot = p.current();
    s.resumeNeeded = p.songLoaded() && slot != nullptr;
    s.paused = p.paused;
    if (s.resumeNeeded) {
        s.position = song_calls::Position(app.sound.layer, slot->handle);
        s.stream = slot->isStream;
        s.streamText = p.currentStream;
        StopPlayback(app, true);
    }
    p.playing = false;
    // Messages are pumped while the fade-out runs. A paused song stopped at once, so there is no
    // wait, and none with fadeMs 0.
    if (!s.paused && fadeMs != 0)
        app.pump.pumpMessagesFor(fadeMs);
}

void ResumeSong(Application& app, ResumeMode mode) {
    Player& p = app.player;
    // The record is taken and cleared, so a second resume finds nothing.
    SuspendedSong s = p.suspended;
    p.suspended = SuspendedSong{};
    if (mode == ResumeMode::Advance) {
        Playlist& pl = app.playlist;
        p.playing = false;
        // Busy is cleared here directly; TransportPlay below returns while busy.
        app.setBusy(false);
        if (pl.next.queued()) {
            PlayNextCommand(app, true, +1, 0);
        } else if (app.settings.RepeatMode == 2) {
            pl.curItem = RandomPick(app);
        } else {
            // The row is moved back one before stepping forward by one. Row 0 is left as it is.
            if (pl.curItem > 0)
                --pl.curItem;
            StepCurrent(app, +1, true, true, 0);
        }
        // Playback resumes only if a song was loaded when it was suspended.
        if (s.resumeNeeded)
            TransportPlay(app);
        return;
    }
    if (!s.resumeNeeded)
        return;
    p.playing = true;
    BusyScope busy(app);
    // With Fading, the song starts silent and the Plain ramp below raises it. kStartPaused
    // restores a paused song as paused.
    const int flags = (app.settings.Fading ? kStartSilent : 0) | kStartForced | (s.paused ? kStartPaused : 0);
    // The start counts only if it was handled and a song is actually loaded, since "handled" also
    // covers nothing to play.
    const bool started =
        SongStart(app, RequestFromFlags(flags, s.stream ? s.streamText : QString())) && p.songLoaded();
    if (!started) {
        p.playing = false;
        DisarmAutoPlay(p);
        RefreshPlayerStateDisplay(app);
        return;
    }
    p.paused = s.paused;
    PlaybackSlot& slot = p.slot(p.currentSlot);
    // Streams are not seeked; the position is only logged.
    if (!s.stream)
        song_calls::Seek(app.sound.layer, slot.handle, s.position);
    app.log(QStringLiteral("  IsPosition: ") + QString::number(s.position));
    // The silent start ramps to full over 2 s, unless a ramp already runs or the song stays
    // paused.
    if (app.settings.Fading && !slot.tear.active() && !s.paused)
        StartTear(app, p.currentSlot, p.currentClass, TearType::Plain, 0, kFadeMs, 1);
}

void StartPlaybackAtStartup(Application& app) {
    const ShellState& shell = app.shell;
    // The play switch always starts playback. AutoPlay does so only without a Failsave request and
    // when nothing plays yet.
    if (shell.switches.play || (app.settings.AutoPlay && !shell.failSaveRequested && !app.player.playing)) {
        app.log(QStringLiteral("Starting playback"));
        Play(app);
    }
}

} // namespace tarnel
