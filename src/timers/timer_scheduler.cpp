/*
 * Drives the timers at run time. CheckTimers is called repeatedly; when the application is idle it
 * re-sorts once per minute and performs the front timer when its minute has come. Otherwise it
 * refreshes the indicator at most every 40 s. PerformFirstTimer marks the timers busy and runs the
 * record's events in order through ShouldDoTimer and PerformTimerEvent. It then drops a performed
 * IR/Messaging timer and records lastTimer and performedAt so the minute is not repeated. Last, it
 * runs any import that was deferred meanwhile. File events are dispatched by file kind, and power
 * requests are posted to the message pump.
 */
#include "timers/timer_scheduler.h"

#include "actions/execute_action.h"
#include "app/application.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/cd_source.h"
#include "playlist/formats/playlist_loader.h"
#include "playlist/formats/playlist_saver.h"
#include "playlist/music_file_types.h"
#include "playlist/next_song.h"
#include "playlist/playlist_reset.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"
#include "timers/timer_files.h"

#include <QFileInfo>

namespace tarnel {

namespace {

constexpr std::uint32_t kIndicatorRefreshMs = 40000;
// A minute that comes round again within this time (the clock went back) is not performed twice.
constexpr std::int64_t kRepeatedMinuteMs = 23LL * 3600 * 1000;
constexpr int kIrDescription = 2790;

enum class FileKind { Other, Folder, Song, Playlist, TimerFile, Preset };

FileKind KindOfFile(const QString& path) {
    const QFileInfo info(path);
    // Folders and CD sources are tested first, so a directory named "x.tpt" is a Folder, not a
    // TimerFile.
    if (info.isDir() || IsCdSource(path))
        return FileKind::Folder;
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("tpt"))
        return FileKind::TimerFile;
    if (suffix == QLatin1String("tps") || suffix == QLatin1String("ini"))
        return FileKind::Preset;
    if (IsPlaylistExtension(suffix))
        return FileKind::Playlist;
    if (SupportedFileTypes().matches(info.fileName()))
        return FileKind::Song;
    return FileKind::Other;
}

bool Idle(const Application& app) {
    const ShellState& shell = app.shell;
    // An empty list also counts as not idle, so CheckTimers does nothing without timers.
    // timers.busy keeps events that pump messages from re-entering.
    return !shell.startupPhase && !shell.busy && !shell.quit && !shell.unloading &&
           !app.autoRefresh.reading && !app.timers.busy && !app.timers.dialogOpen && !app.timers.list.empty();
}

bool ViewShown(const Application& app) {
    return app.timers.screen != nullptr && app.timers.screen->viewShown();
}

// Appends the folder row and the song after it, as the Add file(s) command does for one file.
void AddOneFile(Application& app, const QString& path) {
    Playlist& pl = app.playlist;
    // Two rows are needed: the folder node and the song.
    if (pl.count() + 2 > pl.capacity())
        return;
    const QFileInfo info(path);
    const int nodeRow = pl.count();
    if (!pl.rows.append(QStringView(info.absolutePath()), kDirectoryNode))
        return;
    if (!pl.rows.append(QStringView(info.absoluteFilePath()), 1)) {
        // Removes the folder row again when the song row cannot be added, so no folder row is left
        // alone.
        pl.rows.truncate(nodeRow);
        return;
    }
    BuildRows(app, nodeRow);
}

void AddFolder(Application& app, const QString& folder) {
    // autoDoing is set only for the duration of the directory scan.
    app.setAutoDoing(true);
    AddDirectory(app, folder, false, EnabledFileTypes(app));
    app.setAutoDoing(false);
}

// Nothing to wait for once every slot is free again; a fade-out never takes this long.
void StopAndWait(Application& app) {
    ClearNextSong(app);
    TransportStop(app);
    // Waits at most 100 rounds of 100 ms, about 10 s, pumping messages so the slots can be
    // released.
    for (int i = 0; i < 100 && app.player.slotsInUse > 0; ++i)
        app.pump.pumpMessagesFor(100);
}

// Switches an option by its action when it is not already in the wanted state.
void SwitchOption(Application& app, int slot, bool isOn, bool wanted, bool kioskApplies = true) {
    if (kioskApplies && app.shell.kiosk)
        return;
    // The option action toggles, so it runs only when the current state differs from the wanted
    // one. Kiosk mode blocks it unless kioskApplies is false.
    if (isOn != wanted)
        ExecuteAction(app, slot, false);
}

void PerformFileEvent(Application& app, int code, const QString& file) {
    if (file.isEmpty())
        return;
    // Each file code acts only when the file has the matching kind or suffix; anything else is
    // ignored without a message.
    const FileKind kind = KindOfFile(file);
    const QString suffix = QFileInfo(file).suffix().toLower();
    switch (code) {
    case 1:
        if (kind == FileKind::Song)
            AddOneFile(app, file);
        break;
    case 2:
        if (kind == FileKind::Folder)
            AddFolder(app, file);
        break;
    case 3:
        if (kind == FileKind::Playlist)
            LoadPlaylistFile(app, file, true, false);
        break;
    case 6:
        if (kind == FileKind::Playlist) {
            ClearPlaylist(app);
            LoadPlaylistFile(app, file, false, false);
        }
        break;
    case 11:
        if (IsPlaylistExtension(suffix))
            SavePlaylistFile(app, file, false);
        break;
    case 79:
        if (suffix == QLatin1String("tps") && kind != FileKind::Folder && !app.shell.switches.noPresets &&
            app.timers.presetEvent)
            app.timers.presetEvent(79, file);
        break;
    case 80:
        if (kind == FileKind::Preset && !app.shell.switches.noPresets && app.timers.presetEvent)
            app.timers.presetEvent(80, file);
        break;
    case 105:
        // Runs while timers.busy is set, so this quiet import is parked in deferredImport and done
        // by PerformFirstTimer afterwards.
        if (kind == FileKind::TimerFile)
            ImportTimerFile(app, file, true);
        break;
    case 106:
        // Only the suffix is checked, so the file need not exist yet. A quiet export leaves out
        // the IR/Messaging timer.
        if (suffix == QLatin1String("tpt") && kind != FileKind::Folder)
            ExportTimerFile(app, file, true);
        break;
    default:
        break;
    }
}

void RequestPower(Application& app, PowerRequest request) {
    // Posted as deferred work, so the request runs after the current timer has been processed. The
    // installed powerRequest handler takes precedence over the log line.
    app.pump.postWork([&app, request] {
        if (app.timers.powerRequest) {
            app.timers.powerRequest(request);
            return;
        }
        static constexpr const char* kNames[] = {"shut the computer down", "hibernate", "stand by",
                                                 "turn the monitors off"};
        app.log(QStringLiteral("Power request from a timer: %1 (the power countdown is not available yet)")
                    .arg(QLatin1String(kNames[static_cast<int>(request) - 200])));
    });
}

void PerformFirstTimer(Application& app, int now) {
    Timers& t = app.timers;
    // Copied because the events may change the list while they run.
    const int time = t.list.times.front();
    const QString record = t.list.records.front();
    const bool wasIr = t.list.irIndex == 0;
    app.log(QStringLiteral("Timer event... (timer: %1, xTimerEv(0): %2, LastTimer: %3)")
                .arg(now)
                .arg(time)
                .arg(t.list.lastTimer - 1));
    t.busy = true;
    if (ViewShown(app))
        t.screen->setViewBusy(true);
    ShouldDoTimer(app, record);
    // The IR/Messaging timer is removed only if it is still the front entry with the same time,
    // since the events may have moved or replaced it.
    if (wasIr && t.list.irIndex == 0 && t.list.times.front() == time)
        t.list.deleteTimer(0);
    // lastTimer = time + 1 marks this minute as done: CheckTimers will not repeat it, and
    // remainingMinutes reports 1440 for it.
    t.list.lastTimer = time + 1;
    // Keyed by minute of the day, so PerformedRecently can spot the same minute coming round again
    // after the clock is put back.
    t.performedAt[time] = app.clock.localNow().toMSecsSinceEpoch();
    app.log(QStringLiteral("Timer event... (Lasttimer changed: %1").arg(t.list.lastTimer - 1));
    if (ViewShown(app))
        RefreshTimers(app);
    else
        UpdateTimerIndicator(app);
    t.busy = false;
    if (ViewShown(app))
        t.screen->setViewBusy(false);
    // A "Load timers" event of this timer: the list may change now.
    if (!t.deferredImport.isEmpty()) {
        // Taken before the import so the import itself sees an empty slot.
        const QString path = std::exchange(t.deferredImport, QString());
        ImportTimerFile(app, path, true);
    }
}

// The minute came round again within a day: the clock was put back (end of daylight saving time).
bool PerformedRecently(const Application& app, int time) {
    const auto it = app.timers.performedAt.find(time);
    if (it == app.timers.performedAt.end())
        return false;
    const std::int64_t since = app.clock.localNow().toMSecsSinceEpoch() - it->second;
    // A negative interval (the clock moved before the stored moment) and any interval of 23 h or
    // more both allow the timer to run.
    return since >= 0 && since < kRepeatedMinuteMs;
}

} // namespace

int MinuteOfDay(const Application& app) {
    const QTime time = app.clock.localNow().time();
    // 0..1439, e.g. 07:05 → 425.
    return time.hour() * 60 + time.minute();
}

void CheckTimers(Application& app) {
    if (!Idle(app))
        return;
    Timers& t = app.timers;
    const int now = MinuteOfDay(app);
    // The first check of each minute orders the list anew: after the clock jumped forward past a timer's
    // minute, that timer must not stay in front of the one due now.
    if (t.sortedMinute != now) {
        t.sortedMinute = now;
        t.list.sortTimers(now);
        if (ViewShown(app))
            t.screen->refillView();
        // The sort may drop the IR/Messaging timer, leaving the list empty.
        if (t.list.empty())
            return;
    }
    const int first = t.list.times.front();
    // Fires only on the exact minute and only when that minute was not marked done.
    if (now == first && t.list.lastTimer != first + 1) {
        if (!PerformedRecently(app, first)) {
            PerformFirstTimer(app, now);
            return;
        }
        app.log(
            QStringLiteral("Timer event skipped: the clock went back, this minute was performed already"));
        // Marks the minute done without performing it, so the log line appears once.
        t.list.lastTimer = first + 1;
    }
    const std::uint32_t stamp = TickStamp(app.clock);
    // indicatorStamp 0 means no refresh yet, so the first check always gets through.
    if (t.indicatorStamp != 0 && TickElapsed(t.indicatorStamp, stamp) < kIndicatorRefreshMs)
        return;
    // Within the same minute only the indicator text is renewed. A new minute sets lastTimer and
    // re-sorts with RefreshTimers.
    if (t.list.lastTimer == now + 1) {
        UpdateTimerIndicator(app);
        return;
    }
    t.list.lastTimer = now + 1;
    RefreshTimers(app);
}

void ShouldDoTimer(Application& app, const QString& record) {
    app.log(QLatin1String("ShouldDoTimer: ") + record);
    // Every event of the record runs, in record order, including those past the 24 shown.
    for (const TimerEvent& event : ParseTimerEvents(record))
        PerformTimerEvent(app, event.code, event.file);
}

void PerformTimerEvent(Application& app, int code, const QString& file) {
    app.log(QStringLiteral("  Event #%1: ").arg(code, 4) + app.str(3700 + code));
    const bool takesFile = EventTakesFile(code);
    if (takesFile)
        app.log(QLatin1String("  with file: ") + file);
    // Events are logged but skipped while the shell is busy or auto-refresh is reading.
    if (app.shell.busy || app.autoRefresh.reading)
        return;
    if (takesFile) {
        PerformFileEvent(app, code, file);
        return;
    }
    const Settings& s = app.settings;
    Player& p = app.player;
    switch (code) {
    case 200:
    case 201:
    case 202:
    case 203:
        RequestPower(app, static_cast<PowerRequest>(code));
        return;
    case 204:
        // Plays from stop or resumes from pause; while already playing it does nothing.
        if (!p.playing)
            TransportPlay(app);
        else if (p.paused)
            TransportPauseToggle(app);
        return;
    case 205:
        if (p.playing && !p.paused)
            TransportPauseToggle(app);
        return;
    case 206:
        StopAndWait(app);
        return;
    case 207:
    case 208:
        // Paired codes: the even one of each pair switches the option on and the odd one off, e.g.
        // 207 on, 208 off.
        SwitchOption(app, 26, s.IntroMode > 0, code == 207);
        return;
    case 209:
        app.playlist.view().selectAndScroll(app.playlist.curItem, false);
        return;
    case 210:
    case 211:
        SwitchOption(app, 51, s.Fading, code == 210);
        return;
    case 212:
    case 213:
        // kioskApplies = false, so this option is switched in kiosk mode too.
        SwitchOption(app, 52, app.commands.isChecked(302), code == 212, false);
        return;
    case 214:
    case 215:
        SwitchOption(app, 53, s.GetFileInfos, code == 214);
        return;
    case 216:
    case 217:
        SwitchOption(app, 54, s.FollowSong, code == 216);
        return;
    case 218:
    case 219:
        SwitchOption(app, 55, s.RemoveMissingSongs, code == 218);
        return;
    case 220:
    case 221:
        SwitchOption(app, 56, s.RemoveSkippedSongs, code == 220);
        return;
    case 222:
    case 223:
        SwitchOption(app, 57, s.RemovePlayedSongs, code == 222);
        return;
    case 224:
    case 225:
    case 226:
    case 227:
        // 224..227 pick end-song mode 0..3 through actions 59..62, e.g. 226 → mode 2, action 61.
        if (!app.shell.kiosk && s.EndSongMode != code - 224)
            ExecuteAction(app, 59 + code - 224, false);
        return;
    default:
        // Remaining codes in 1..170 map onto the action of the same number; headings and other
        // codes do nothing.
        if (code >= 1 && code <= 170 && !IsEventHeading(code))
            ExecuteAction(app, code, false);
        return;
    }
}

void SortTimers(Application& app) {
    app.timers.list.sortTimers(MinuteOfDay(app));
    UpdateTimerIndicator(app);
}

void RefreshTimers(Application& app) {
    SortTimers(app);
    if (ViewShown(app))
        app.timers.screen->refillView();
}

void UpdateTimerIndicator(Application& app) {
    const TimerList& list = app.timers.list;
    const bool active = !list.empty();
    QString status;
    if (active) {
        // Restarts the 40 s throttle of CheckTimers.
        app.timers.indicatorStamp = TickStamp(app.clock);
        // Entry 0 is the timer due next after sorting.
        status = TimerIndicatorText(app, 0);
    } else {
        status = app.str(2650);
        app.log(QStringLiteral("Timer disabled"));
    }
    app.commands.check(441, active);
    // 443 is disabled in kiosk and secure modes, while 444 is disabled only in kiosk mode.
    app.commands.enable(443, active && !app.shell.kiosk && !app.shell.secure);
    app.commands.enable(444, active && !app.shell.kiosk);
    const CommandState& c = app.commands;
    // The tooltip is the status, a carriage return, then a template filled with the keys of
    // commands 441..444.
    const QString tooltip = status + QLatin1Char('\r') +
                            Fill(app.str(2652), {{u"$W", c.entry(441).localKey},
                                                 {u"$L", c.entry(442).localKey},
                                                 {u"$S", c.entry(443).localKey},
                                                 {u"$C", c.entry(444).localKey}});
    if (app.timers.screen != nullptr)
        app.timers.screen->timerIndicatorChanged(active, status, tooltip);
}

void ClearAllTimers(Application& app) {
    TimerList& list = app.timers.list;
    bool keep = false;
    // The question is asked only when there is an IR/Messaging timer to keep.
    if (list.hasIrTimer())
        keep = app.ports.dialogs.messageBox(app.str(1618), app.str(1619), MessageIcon::Information,
                                            MessageButtons::YesNo) == kAnswerYes;
    list.clearTimers(keep);
    RefreshTimers(app);
}

QString TimerViewLine(const Application& app, int index) {
    const TimerList& list = app.timers.list;
    const auto i = static_cast<std::size_t>(index);
    const TimerTexts texts = DescribeTimerRecord(app.strings, list.records[i], false);
    // Tab-separated columns: due time, description, remaining time, and the files when the
    // description was built from the events.
    QString line =
        FormatTimerMinutes(list.times[i]) + QLatin1Char('\t') + texts.description + QLatin1Char('\t') +
        Fill(app.str(2655), {{u"$", FormatTimerMinutes(list.remainingMinutes(index, MinuteOfDay(app)))}});
    if (!texts.files.isEmpty())
        line += QLatin1Char('\t') + texts.files;
    return line;
}

QString TimerIndicatorText(const Application& app, int index) {
    const TimerList& list = app.timers.list;
    const auto i = static_cast<std::size_t>(index);
    const TimerTexts texts = DescribeTimerRecord(app.strings, list.records[i], false);
    return Fill(app.str(2651), {{u"$A", texts.description},
                                {u"$T", FormatTimerMinutes(list.times[i])},
                                {u"$M", FormatTimerMinutes(list.remainingMinutes(index, MinuteOfDay(app)))}});
}

QString IrTimerRecord(const Application& app) {
    QString description = app.str(kIrDescription);
    // An "=" in the text would end the description early, so it becomes ":"; the record then
    // carries only event 200, the first power request.
    description.replace(QLatin1Char('='), QLatin1Char(':'));
    return description + QLatin1String("=200");
}

} // namespace tarnel
