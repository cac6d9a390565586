/*
 * Carries out requests from other programs on the running player: hand-overs of a path or address,
 * numbered commands, and queries answered into a shared-memory block. A hand-over is stored in
 * app.remote.received and processed later from the main loop, one at a time. Numbered commands are
 * looked up in a table of code ranges. Each row's function acts unless Refused says no, and
 * computes its reply either way, so a refused command can still report the current state. Actions
 * go through ExecuteAction by slot number.
 */
#include "app/remote/remote_requests.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "app/power.h"
#include "app/presets.h"
#include "app/remote/shared_memory_query.h"
#include "app/tray.h"
#include "player/layer_song_calls.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/cd_source.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "playlist/music_file_types.h"
#include "playlist/scan_directory.h"
#include "radio/radio_operations.h"
#include "timers/ir_timer.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <utility>

namespace tarnel {

namespace {

// ---- hand-over ----

QString ShownWithLineBreaks(const QString& text) {
    QString shown = text;
    // Each CRLF becomes a newline plus eight spaces, so continuation lines stand indented under
    // the first in the log.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n        "));
    return shown;
}

void ShowAndActivate(Application& app) {
    if (!app.remote.activationToken.isEmpty()) {
        // Wayland's activation: the platform plugin takes the token from the environment at the raise.
        qputenv("XDG_ACTIVATION_TOKEN", app.remote.activationToken);
        // Cleared so that one token serves only one raise.
        app.remote.activationToken.clear();
    }
    ExecuteAction(app, 158, false);
}

// ---- replies ----

std::uint32_t PlayState(const Application& app) {
    // 0 without a loaded song, 2 when paused, 1 when playing.
    if (!app.player.songLoaded())
        return 0;
    return app.player.paused ? 2 : 1;
}

std::uint32_t StateIndex(const Application& app) {
    // While the shell or the remote side is still starting, Starting is reported whatever
    // playerState holds.
    if (app.shell.startupPhase || app.remote.starting)
        return static_cast<std::uint32_t>(PlayerState::Starting);
    return static_cast<std::uint32_t>(app.shell.playerState);
}

std::uint32_t Flag(bool on) {
    return on ? 1 : 0;
}

// ---- refusal rules ----

bool Between(int code, int first, int last) {
    return code >= first && code <= last;
}

bool KioskRefuses(const Application& app, int code) {
    const LaunchSwitches& sw = app.shell.switches;
    const int doubleClick = app.settings.PlaylistDoubleClick;
    // Volume codes 222, 223 and 230..240 pass in kiosk mode only with the volume switch.
    if (code == 222 || code == 223 || Between(code, 230, 240))
        return !sw.volume;
    switch (code) {
    case 320:
    case 330:
    case 331:
    case 340:
    case 360:
        return true;
    case 302:
        // 302 is refused unless the playlist double-click setting is 0; 303 is refused only when
        // it is 2.
        return doubleClick != 0;
    case 303:
        return doubleClick == 2;
    default:
        break;
    }
    // The timer and power codes pass only under the quit actions ShutDownComputer, Plain or
    // Hibernate; any other quit action refuses them.
    if (code == 510 || code == 512 || code == 513 || Between(code, 515, 518) || code == 590) {
        const QuitAction q = sw.quitAction;
        return !(q == QuitAction::ShutDownComputer || q == QuitAction::Plain || q == QuitAction::Hibernate);
    }
    // Codes not listed in any of these checks are allowed in kiosk mode.
    return code == 220 || code == 221 || Between(code, 390, 392) || Between(code, 400, 403) ||
           Between(code, 420, 422) || Between(code, 430, 432) || Between(code, 440, 442) ||
           Between(code, 450, 452) || Between(code, 460, 467);
}

// Whether a command of 200..610 is refused now; its reply is computed all the same.
bool Refused(const Application& app, int code) {
    // The noMsg switch, any open modal dialog or a busy shell refuse every command.
    if (app.shell.switches.noMsg || app.shell.modalDepth > 0 || app.shell.busy)
        return true;
    if (app.shell.kiosk && KioskRefuses(app, code))
        return true;
    // While the timer settings dialog or the Timers view is open the timer list is the user's.
    const Timers& t = app.timers;
    const bool timersOpen = t.dialogOpen || (t.screen != nullptr && t.screen->viewShown());
    // Only 511..517 and 520..522 are held back while the timers are open; other codes still run.
    return timersOpen && (Between(code, 511, 517) || Between(code, 520, 522));
}

// ---- the command table ----

// One row: the codes it covers and what it does. `run` carries the command out unless it is refused and
// returns the reply; a row without `run` is a command whose part is not built yet.
struct RemoteCommand {
    // Inclusive code range of the row.
    int first;
    int last;
    // Receives the refusal already decided and returns the reply in both cases.
    std::uint32_t (*run)(Application& app, int code, bool refused);
    // Label logged when a row without run is hit; when null, nothing is logged.
    const char* waitsFor;
};

// Runs action `slot` through the dispatcher unless refused; 1 when it ran.
std::uint32_t Act(Application& app, int slot, bool refused) {
    if (refused)
        return 0;
    ExecuteAction(app, slot, false);
    return 1;
}

// A transport command; the reply is the play state afterwards.
std::uint32_t Transport(Application& app, int code, bool refused) {
    if (!refused)
        ExecuteAction(app, 16 + (code - 200), false);
    return PlayState(app);
}

std::uint32_t Seek(Application& app, int code, bool refused) {
    return Act(app, code == 220 ? 27 : 28, refused);
}

std::uint32_t VolumeStep(Application& app, int code, bool refused) {
    if (!refused) {
        // The action runs with its third argument true, then the transport volume is stepped as
        // well. The reply is the Volume setting afterwards.
        ExecuteAction(app, code == 222 ? 130 : 131, true);
        if (code == 222)
            TransportVolumeUp(app);
        else
            TransportVolumeDown(app);
    }
    return static_cast<std::uint32_t>(app.settings.Volume);
}

std::uint32_t VolumeLevel(Application& app, int code, bool refused) {
    // Codes 230..240 map to slots 132..142; for example, 235 runs slot 137.
    if (!refused)
        ExecuteAction(app, 132 + (code - 230), false); // mute, then 10 % .. 100 %
    return static_cast<std::uint32_t>(app.settings.Volume);
}

std::uint32_t Selection(Application& app, int code, bool refused) {
    // Indexed by code - 300, so the row's range 300..307 must match these eight entries.
    static constexpr std::array<int, 8> kSlots = {147, 143, 144, 145, 146, 148, 38, 39}; // 300..307
    return Act(app, kSlots[static_cast<std::size_t>(code - 300)], refused);
}

std::uint32_t Remove(Application& app, int code, bool refused) {
    return Act(app, code == 330 ? 44 : 45, refused);
}

std::uint32_t AbortReading(Application& app, int, bool refused) {
    return Act(app, 170, refused);
}

std::uint32_t AutoRefresh(Application& app, int, bool refused) {
    return Act(app, 156, refused);
}

std::uint32_t DelayedAutoRefresh(Application& app, int, bool refused) {
    return Act(app, 157, refused);
}

// Toggle (first code), on, off of a switch behind a toggling action; the reply is the setting.
std::uint32_t Switch(Application& app, int code, bool refused, int first, int slot, const bool& setting) {
    if (!refused) {
        // which is 0 for toggle, 1 for on and 2 for off. On and off run the toggle only when the
        // setting differs: on with setting false runs it, and off with setting true runs it.
        const int which = code - first;
        if (which == 0 || (which == 1) != setting)
            ExecuteAction(app, slot, false);
    }
    // setting is a reference, so the reply reads the value after the action.
    return Flag(setting);
}

std::uint32_t Spectrum(Application& app, int code, bool refused) {
    return Switch(app, code, refused, 420, 52, app.shell.spectrumAtStart);
}

// The title notice, as the show-title key shows it: only while a song plays.
std::uint32_t TitleNotice(Application& app, int, bool refused) {
    return Act(app, 163, refused);
}

std::uint32_t FileInfos(Application& app, int code, bool refused) {
    return Switch(app, code, refused, 390, 53, app.settings.GetFileInfos);
}

std::uint32_t Fading(Application& app, int code, bool refused) {
    return Switch(app, code, refused, 410, 51, app.settings.Fading);
}

std::uint32_t RemoveOption(Application& app, int code, bool refused) {
    const Settings& s = app.settings;
    // Codes 430..432, 440..442 and 450..452 give groups 0, 1 and 2. For example, 441 is group 1
    // with first code 440 and slot 56, and turns RemoveSkippedSongs on.
    const int group = (code - 430) / 10; // missing, skipped, played
    const bool& setting = group == 0   ? s.RemoveMissingSongs
                          : group == 1 ? s.RemoveSkippedSongs
                                       : s.RemovePlayedSongs;
    return Switch(app, code, refused, 430 + 10 * group, 55 + group, setting);
}

std::uint32_t Repeat(Application& app, int code, bool refused) {
    if (!refused)
        ExecuteAction(app, code == 400 ? 25 : 22 + (code - 401), false);
    return static_cast<std::uint32_t>(app.settings.RepeatMode);
}

std::uint32_t EndSongMode(Application& app, int code, bool refused) {
    if (!refused) {
        // 460 runs slot 63, and 461..464 run slots 59..62. 465..467 toggle: 466 runs slot 59 when
        // EndSongMode is 2 and slot 61 otherwise.
        if (code == 460)
            ExecuteAction(app, 63, false);
        else if (code <= 464)
            ExecuteAction(app, 59 + (code - 461), false);
        else // toggle between 0 and 1, 2 or 3
            ExecuteAction(app, app.settings.EndSongMode == code - 464 ? 59 : 59 + (code - 464), false);
    }
    // The reply says only whether any end-song mode is set.
    return Flag(app.settings.EndSongMode != 0);
}

std::uint32_t Intro(Application& app, int code, bool refused) {
    if (!refused) {
        const bool on = app.settings.IntroMode > 0;
        // 480 toggles; 481 switches on and 482 switches off, each only when the state differs.
        if (code == 480 || (code == 481) != on)
            ExecuteAction(app, 26, false);
    }
    return Flag(app.settings.IntroMode > 0);
}

// Page up / page down in the playlist, as the global keys do.
std::uint32_t PageList(Application& app, int code, bool refused) {
    return Act(app, code == 318 ? 149 : 150, refused);
}

// The IR/Messaging shutdown timer: remove, 30 minutes later or earlier, or due in 30..120 minutes.
std::uint32_t IrTimer(Application& app, int code, bool refused) {
    if (refused)
        return 0;
    // Codes 515..518 set the timer to 30 * (code - 514) minutes, that is 30, 60, 90 or 120.
    if (code == 510)
        RemoveIrTimer(app);
    else if (code == 512)
        ExtendIrTimer(app);
    else if (code == 513)
        ShortenIrTimer(app);
    else
        SetIrTimer(app, 30 * (code - 514));
    return 1;
}

// Shut the computer down after the countdown; the dialog runs from the main loop, not inside the request.
std::uint32_t PowerCountdown(Application& app, int, bool refused) {
    if (refused)
        return 0;
    // Posted to the main loop, so the reply 1 means only that the request was queued.
    app.pump.postWork([&app] { RequestPowerCode(app, 2); });
    return 1;
}

std::uint32_t ShowPlayer(Application& app, int, bool refused) {
    if (refused)
        return 0;
    ShowAndActivate(app);
    return 1;
}

std::uint32_t HidePlayer(Application& app, int, bool refused) {
    if (refused)
        return 0;
    HideIntoTray(app);
    return 1;
}

// Every remote command but the queries (1, 2, 800..817). Rows without an operation wait for their part
// and reply 0 ("refused").
constexpr std::array<RemoteCommand, 26> kCommands = {{
    {200, 205, Transport, nullptr},
    {220, 221, Seek, nullptr},
    {222, 223, VolumeStep, nullptr},
    {230, 240, VolumeLevel, nullptr},
    {300, 307, Selection, nullptr},
    {318, 319, PageList, nullptr},
    {320, 320, AutoRefresh, nullptr},
    {330, 331, Remove, nullptr},
    {340, 340, DelayedAutoRefresh, nullptr},
    {360, 360, AbortReading, nullptr},
    {390, 392, FileInfos, nullptr},
    {400, 403, Repeat, nullptr},
    {410, 412, Fading, nullptr},
    {420, 422, Spectrum, nullptr},
    {430, 432, RemoveOption, nullptr},
    {440, 442, RemoveOption, nullptr},
    {450, 452, RemoveOption, nullptr},
    {460, 467, EndSongMode, nullptr},
    {480, 482, Intro, nullptr},
    {510, 510, IrTimer, nullptr},
    {512, 513, IrTimer, nullptr},
    {515, 518, IrTimer, nullptr},
    {590, 590, PowerCountdown, nullptr},
    {600, 600, ShowPlayer, nullptr},
    {601, 601, HidePlayer, nullptr},
    {610, 610, TitleNotice, nullptr},
}};

// ---- shared-memory queries ----

struct SongFacts {
    QString text;
    // 4 for an internet stream, otherwise the player's or the slot's kind.
    int kind = 0;
    // Clamped to 0..length.
    int position = 0;
    int length = 0;
};

SongFacts CurrentSong(Application& app, bool nameOnly) {
    SongFacts f;
    const Player& p = app.player;
    const PlaybackSlot* slot =
        p.currentSlot >= 0 ? &app.player.playbackSlots[std::size_t(p.currentSlot)] : nullptr;
    // Any state index above 2 counts as transitional, and no song is reported then.
    const bool transitional = StateIndex(app) > 2;
    // Any missing piece returns the empty facts: no text, and kind, position and length all 0.
    if (!p.songLoaded() || slot == nullptr || slot->handle == 0 || transitional)
        return f;
    // Streams report the station plus its title, if any, with no position or length.
    if (p.currentClass == kClassInternetStream) {
        f.kind = 4;
        f.text = p.currentStream;
        if (!p.currentStreamTitle.isEmpty())
            f.text += QLatin1String(" - ") + p.currentStreamTitle;
        return f;
    }
    const QString path = app.playlist.currentSongPath;
    f.text = nameOnly ? QFileInfo(path).fileName() : path;
    f.kind = p.currentKind;
    // A negative length becomes 0, which through the clamp also forces the position to 0.
    f.length = std::max(p.currentLength, 0);
    f.position = std::clamp(song_calls::Position(app.sound.layer, slot->handle), 0, f.length);
    return f;
}

SongFacts FadingSong(Application& app, bool secondText) {
    SongFacts f;
    const Player& p = app.player;
    // Only the previous slot is reported, and only while its tear is active.
    if (p.previousSlot < 0 || StateIndex(app) > 2)
        return f;
    const PlaybackSlot& slot = app.player.playbackSlots[std::size_t(p.previousSlot)];
    if (slot.handle == 0 || !slot.tear.active())
        return f;
    // secondText picks the slot's name, otherwise its title.
    f.text = secondText ? slot.name : slot.title;
    f.kind = slot.exclusiveClass == kClassInternetStream ? 4 : slot.kind;
    if (f.kind != 4) {
        f.length = std::max(slot.length, 0);
        f.position = std::clamp(song_calls::Position(app.sound.layer, slot.handle), 0, f.length);
    }
    return f;
}

std::uint32_t SongQuery(Application& app, int code, std::uint32_t lParam) {
    off_t size = 0;
    // size receives the block's size; fewer than 4 bytes cannot even hold the cleared start.
    const UniqueFd fd = OpenQueryBlock(lParam, size, [&app](const QString& l) { app.log(l); });
    if (!fd.valid() || size < 4)
        return 0;
    // Clears the start of the block first, so a client finds empty data if any later check fails.
    WriteBlock(fd.get(), {0, 0}, 0);
    // 800 and 801 ask for the current song (801 for the file name only); 804 and 805 ask for the
    // fading one (805 for its name instead of its title).
    const SongFacts f = code <= 801 ? CurrentSong(app, code == 801) : FadingSong(app, code == 805);
    const qint64 l = f.text.size();
    // The block needs 2 bytes per unit plus 24, and l + 12 must fit in 16 bits. For example, a
    // 100-unit title needs at least 224 bytes.
    if (2 * l + 24 > size || l + 12 > 65535)
        return 0;
    if (!WriteBlock(fd.get(), SongBlock(f.text, f.kind, f.position, f.length), 0))
        return 0;
    return PackedStatus(app, int(l));
}

std::uint32_t HistoryQuery(Application& app, int code, std::uint32_t lParam) {
    off_t size = 0;
    const UniqueFd fd = OpenQueryBlock(lParam, size, [&app](const QString& l) { app.log(l); });
    if (!fd.valid() || size < 4)
        return 0;
    WriteBlock(fd.get(), {0, 0}, 0);
    // 810..813 are oldest first and 814..817 newest first, each in the four forms; for example,
    // 815 is form 1 (time + path), newest first.
    const int form = (code - 810) % 4; // time + name, time + path, name, path
    const bool newestFirst = code >= 814;
    QStringList lines;
    for (const PreviousSong& song : app.playlist.previousSongs) {
        const QString shown = form == 0 || form == 2 ? QFileInfo(song.path).fileName() : song.path;
        lines.append(form < 2 ? song.startTime + QLatin1String("   ") + shown : shown);
    }
    if (newestFirst)
        std::reverse(lines.begin(), lines.end());
    const QString text = lines.join(QLatin1String("\r\n"));
    const qint64 l = text.size();
    // Requires 4 * (l + 1) bytes, for example 400 for 99 units, while 2 * (l + 1) are written.
    if (4 * (l + 1) > size)
        return 0;
    // UTF-16 little-endian whatever the host order, with the zero terminator left by the initial
    // fill.
    std::vector<unsigned char> bytes(std::size_t(2 * (l + 1)), 0);
    for (qint64 i = 0; i < l; ++i) {
        const char16_t u = text.at(i).unicode();
        bytes[std::size_t(2 * i)] = static_cast<unsigned char>(u & 0xFF);
        bytes[std::size_t(2 * i + 1)] = static_cast<unsigned char>(u >> 8);
    }
    // The reply is the text length in units, or 0 when writing fails.
    return WriteBlock(fd.get(), bytes, 0) ? std::uint32_t(l) : 0;
}

} // namespace

// ---- entry points ----

std::uint32_t ReceiveHandOver(Application& app, std::uint32_t mode, const QString& text) {
    app.log(QStringLiteral("SendMessageA_CopyData Received"));
    ReceivedRequest& r = app.remote.received;
    // Only one hand-over is held at a time; while one is pending, the reply is 2 and the new text
    // is dropped.
    if (r.pending)
        return 2;
    // Empty text is answered 0 and not stored.
    if (text.isEmpty())
        return 0;
    app.log(QStringLiteral("  Receiving data"));
    r.text = text;
    // Mode 0 is stored as -1, which matches none of the modes ProcessReceived tests.
    r.mode = mode == 0 ? -1 : int(mode);
    app.log(QLatin1String("  Received (Mode ") + QString::number(mode) + QLatin1String("): ") +
            ShownWithLineBreaks(text));
    r.pending = true;
    // Processed later from the main loop, so the sender gets its reply before the work starts.
    app.pump.postWork([&app] { ProcessReceived(app); });
    return 1;
}

void ProcessReceived(Application& app) {
    ReceivedRequest& r = app.remote.received;
    if (!r.pending)
        return;
    // A busy shell drops the request, but pending is still cleared below.
    if (!app.shell.busy) {
        const QString& text = r.text;
        const QFileInfo info(text);
        // Anything containing a scheme separator, or sent with mode 3, connects as a station
        // before any file check.
        if (text.contains(QLatin1String("://")) || r.mode == 3) {
            ConnectStation(app, text, true);
        } else if (info.isFile() && info.suffix().compare(QLatin1String("tps"), Qt::CaseInsensitive) == 0) {
            // A preset opened from the file manager is applied, where presets are allowed.
            if (PresetsAllowed(app))
                LoadPreset(app, text);
        } else if (info.isFile() && IsPlaylistExtension(info.suffix())) {
            // The playlist that is already open is not loaded again.
            if (text != app.playlist.file.fileName)
                LoadPlaylistFile(app, text, r.mode == 2, false);
        } else if (info.isDir() || IsCdSource(text, app.playlist.knownOpticalDrive)) {
            // Folders and CD sources are added; mode 2 passes false where any other mode passes
            // true.
            AddDirectory(app, text, r.mode != 2, EnabledFileTypes(app));
        } else if (text == QLatin1String("test")) {
            ShowAndActivate(app);
        }
    }
    // Messages are pumped while pending is still true, so a hand-over arriving meanwhile is
    // answered 2.
    app.pump.pumpMessages();
    r.pending = false;
}

std::uint32_t PackedStatus(const Application& app, int textLength) {
    const Player& p = app.player;
    const bool loaded = p.songLoaded();
    // Bits 0..15 hold the text length, 16..23 the state, 24 playing, 25 paused, 26..27 RepeatMode,
    // and 28 upward Volume / 32; for example, Volume 255 gives 7.
    return std::uint32_t(textLength & 0xFFFF) | (StateIndex(app) & 0xFF) << 16 |
           (loaded && !p.paused ? 0x1000000u : 0u) | (loaded && p.paused ? 0x2000000u : 0u) |
           std::uint32_t(app.settings.RepeatMode & 3) << 26 | std::uint32_t(app.settings.Volume / 32) << 28;
}

std::uint32_t OnRemoteCommand(Application& app, std::int32_t code, std::uint32_t lParam) {
    // Queries 1 and 2 and the shared-memory codes bypass both the table and Refused.
    if (code == 1)
        return PlayState(app);
    if (code == 2)
        return StateIndex(app);
    if (code == 800 || code == 801 || code == 804 || code == 805)
        return SongQuery(app, code, lParam);
    if (code >= 810 && code <= 817)
        return HistoryQuery(app, code, lParam);
    for (const RemoteCommand& c : kCommands) {
        if (code < c.first || code > c.last)
            continue;
        if (c.run != nullptr) {
            // Songs left by remote commands are never removed as skipped.
            const bool outer = std::exchange(app.player.remoteCommand, true);
            // Refused is computed for every row; each run function decides what a refused call
            // still returns.
            const std::uint32_t reply = c.run(app, code, Refused(app, code));
            app.player.remoteCommand = outer;
            return reply;
        }
        if (c.waitsFor != nullptr)
            app.log(QLatin1String("Remote command ") + QString::number(code) +
                    QLatin1String(" is not available (") + QLatin1String(c.waitsFor) + QLatin1Char(')'));
        // The first matching row wins; a row without run replies 0.
        return 0;
    }
    // Codes outside every row reply 0.
    return 0;
}

QString RemoteWindowText(Application& app, std::uint32_t size) {
    // Fewer than 2 bytes cannot hold one UTF-16 unit, so the user is shown a message and empty
    // text is returned.
    if (size < 2) {
        app.ports.dialogs.messageBox(app.str(3941), app.str(3940), MessageIcon::Information,
                                     MessageButtons::Ok);
        return {};
    }
    if (!app.player.songLoaded())
        return {};
    // size counts bytes, so at most size / 2 units are returned; for example, 64 gives at most 32.
    return CurrentSong(app, false).text.left(qsizetype(size / 2));
}

} // namespace tarnel
