/*
 * Drives the automatic folder refresh. PerformAutoRefresh picks the options for each cause,
 * removes the rows the folders brought and scans every folder again under busy and reading scopes.
 * It then finds the current song again and may let auto-play start. AutoRefreshTick polls the
 * change monitors and the refresh interval; a monitor change or a changed setup triggers a forced
 * refresh that also renews the monitors. The state lives in app.autoRefresh (folders, intervals,
 * reading flags) and app.autoRefreshRun (monitors, timestamps, setup port).
 */
#include "refresh/auto_refresh.h"

#include "app/application.h"
#include "player/play_item.h"
#include "playlist/add_commands.h"
#include "playlist/music_file_types.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/remove_items.h"
#include "playlist/scan_directory.h"
#include "playlist/song_lookup.h"
#include "refresh/directory_list_operations.h"

#include <utility>

namespace tarnel {

namespace {

constexpr std::int64_t kMinuteMs = 60000;
// Perform, Delayed, Remove and Remove non-refresh: usable while there are folders.
constexpr int kFirstAutoRefreshCommand = 411;
// Codes kFirstAutoRefreshCommand to kLastAutoRefreshCommand are enabled or disabled together when
// the setup is applied.
constexpr int kLastAutoRefreshCommand = 414;

// Marks a reading as running for its lifetime, unless one runs already (a playlist load around it).
class ReadingScope {
public:
    // Only the outermost scope sets and clears the reading flag, so a scan inside a load does not
    // end the load's reading state early.
    explicit ReadingScope(Application& app) : m_app(app), m_owned(!app.autoRefresh.reading) {
        if (m_owned)
            app.setAutoDoing(true);
    }
    ~ReadingScope() {
        if (m_owned)
            m_app.setAutoDoing(false);
    }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    Application& m_app;
    bool m_owned;
};

// The player is blocked (menus greyed, commands refused) for the lifetime.
class BusyScope {
public:
    // The earlier busy value is restored rather than false, so an outer busy state survives a
    // nested scope.
    explicit BusyScope(Application& app) : m_app(app), m_before(app.shell.busy) { app.setBusy(true); }
    ~BusyScope() { m_app.setBusy(m_before); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Application& m_app;
    bool m_before;
};

void ScanFolders(Application& app, const AutoRefreshOptions& o) {
    Playlist& pl = app.playlist;
    AutoRefreshList& r = app.autoRefresh;
    ReadingScope reading(app);
    ReadingStatus status(app);
    // Outside a load, the view and directory list are cleared here; during a load they are left
    // alone.
    if (!o.duringLoad) {
        pl.view().cleared();
        ClearDirectoryList(app);
    }
    if (!o.keepRefreshSongs)
        RemoveRowsByOrigin(app, true, true);
    app.log(QStringLiteral("Performing autorefresh"));
    pl.abortReading = false;
    if (o.renewMonitors) {
        // Clearing changesPending right after closing the monitors drops changes that this full
        // scan reads anyway.
        SetAutoRefreshMonitors(app, false);
        // Every folder is read now.
        app.autoRefreshRun.changesPending = false;
    }
    pl.view().showReadingProgress(true);
    const MusicFileTypes enabled = EnabledFileTypes(app);
    // A copy: the pump inside the scan may let a command change the list.
    const std::vector<QString> folders = r.directories;
    const auto n = static_cast<long long>(folders.size());
    // Each folder gets an equal slice of the progress range. With 4 folders, folder i = 1 covers
    // kProgressRange/4 to 2*kProgressRange/4, computed in 64 bits. abortReading stops the scan
    // between folders.
    for (long long i = 0; i < n && !pl.abortReading; ++i) {
        const auto start = static_cast<int>(i * kProgressRange / n);
        const auto end = static_cast<int>((i + 1) * kProgressRange / n);
        ScanDirectory(app, folders[static_cast<std::size_t>(i)], 0, true, kAutoRefreshItem, start,
                      end - start, enabled);
    }
    pl.view().showReadingProgress(false);
    if (o.renewMonitors)
        SetAutoRefreshMonitors(app, true);
    // Outside a load, rows are rebuilt from row 0; an empty playlist only reports the changed
    // structure.
    if (!o.duringLoad) {
        if (pl.count() > 0)
            BuildRows(app, 0);
        else
            pl.view().directoryStructureChanged();
    }
}

} // namespace

AutoRefreshOptions AutoRefreshOptionsFor(AutoRefreshCause cause) {
    switch (cause) {
    case AutoRefreshCause::Command:
    case AutoRefreshCause::Interval:
    case AutoRefreshCause::Delayed:
        return {};
    case AutoRefreshCause::MonitorsChanged:
    case AutoRefreshCause::SetupChanged:
    case AutoRefreshCause::MissingSong:
        // These causes run even while another reading runs, and they reopen the monitors.
        return {.force = true, .renewMonitors = true};
    case AutoRefreshCause::AutoPlayEmpty:
        return {.force = true};
    case AutoRefreshCause::AfterLoad:
        // After a load the caret and the songs the load read stay, and the load builds the rows
        // itself.
        return {.keepSelection = true,
                .force = true,
                .duringLoad = true,
                .keepRefreshSongs = true,
                .renewMonitors = true};
    case AutoRefreshCause::RanEmpty:
        return {.keepRefreshSongs = true};
    case AutoRefreshCause::CurrentRemoved:
        return {};
    }
    return {};
}

void PerformAutoRefresh(Application& app, AutoRefreshCause cause) {
    AutoRefreshList& r = app.autoRefresh;
    Playlist& pl = app.playlist;
    const AutoRefreshOptions o = AutoRefreshOptionsFor(cause);
    // delayedPending is cleared before the guards. Its old value later lets auto-play start even
    // when AutoPlay is off.
    const bool delayedWasPending = r.delayedPending;
    r.delayedPending = false;
    // A reading blocks unforced causes. A refresh already running blocks every cause, so a refresh
    // cannot re-enter itself through the scan's event pump.
    if ((r.reading && !o.force) || r.refreshRunning)
        return;
    r.refreshRunning = true;
    {
        BusyScope busy(app);
        if (!r.directories.empty()) {
            ScanFolders(app, o);
            if (!o.keepSelection && !o.duringLoad && !pl.currentSongPath.isEmpty()) {
                // The current song is found again by path. 0 means it is gone, and the caret is
                // then left where the removal put it.
                if (const int current = FindSongByPath(pl, pl.currentSongPath); current != 0) {
                    pl.curItem = current;
                    pl.view().selectAndScroll(current, false);
                }
            }
        } else {
            if (o.force && !o.keepRefreshSongs) {
                ReadingScope reading(app);
                RemoveRowsByOrigin(app, true, o.duringLoad);
            }
            if (!o.duringLoad)
                pl.view().directoryStructureChanged();
        }
    }
    r.refreshRunning = false;
    if (!o.duringLoad && !r.directories.empty() && (app.settings.AutoPlay || delayedWasPending))
        LetAutoPlayStart(app);
    CheckOldItems(app);
    // Both timers restart at the same moment, so neither an interval refresh nor a monitor check
    // comes due right after this refresh.
    app.autoRefreshRun.refreshSince = app.clock.steadyMs();
    app.autoRefreshRun.monitorSince = app.autoRefreshRun.refreshSince;
}

void SetAutoRefreshMonitors(Application& app, bool on) {
    AutoRefreshRun& run = app.autoRefreshRun;
    // Changes the old monitors saw and nobody checked yet count at the next check.
    if (run.monitorsOn && !run.monitors.poll().empty())
        run.changesPending = true;
    if (!on) {
        app.log(QStringLiteral("Removing autorefresh monitor items"));
        const int n = run.monitors.count();
        run.monitors.clear();
        run.monitorsOn = false;
        app.log(QStringLiteral("Removed ") + QString::number(n) +
                QStringLiteral(" autorefresh monitor items"));
        return;
    }
    // A zero or negative check interval means off, and no monitors are opened.
    if (app.autoRefresh.monitorMinutes <= 0)
        return;
    app.log(QStringLiteral("Adding autorefresh monitor items"));
    run.monitors.clear();
    for (const QString& dir : app.autoRefresh.directories) {
        const int i = run.monitors.add(dir);
        if (run.monitors.monitor(i).incomplete)
            app.log(QStringLiteral("  monitor incomplete: ") + dir);
    }
    run.monitorsOn = true;
    app.log(QStringLiteral("Added ") + QString::number(run.monitors.count()) +
            QStringLiteral(" autorefresh monitor items"));
}

void CheckAutoRefreshMonitors(Application& app) {
    AutoRefreshRun& run = app.autoRefreshRun;
    app.log(QStringLiteral("Checking ") + QString::number(run.monitors.count()) +
            QStringLiteral(" autorefresh monitor items"));
    // The flag is read and cleared in one step, so changes carried over from renewed monitors
    // cause at most one refresh.
    const bool pending = std::exchange(run.changesPending, false);
    if (run.monitors.poll().empty() && !pending) {
        app.log(QStringLiteral("  done, unchanged"));
        return;
    }
    app.log(QStringLiteral("  done, changed"));
    PerformAutoRefresh(app, AutoRefreshCause::MonitorsChanged);
}

void AutoRefreshTick(Application& app) {
    // A load or a scan pumps events, and the tick may come then: the next tick outside it does the work.
    if (app.shell.busy || app.autoRefresh.reading)
        return;
    AutoRefreshRun& run = app.autoRefreshRun;
    const std::int64_t now = app.clock.steadyMs();
    const int monitor = app.autoRefresh.monitorMinutes;
    // With monitorMinutes 5, the check runs once 300000 ms have passed since monitorSince.
    if (monitor > 0 && now - run.monitorSince >= monitor * kMinuteMs) {
        CheckAutoRefreshMonitors(app);
        run.monitorSince = app.clock.steadyMs();
    }
    const int timer = app.autoRefresh.timerMinutes;
    // The clock is read again because the monitor check may have run a refresh, which resets
    // refreshSince.
    if (timer > 0 && app.clock.steadyMs() - run.refreshSince >= timer * kMinuteMs)
        PerformAutoRefresh(app, AutoRefreshCause::Interval);
}

bool ApplyAutoRefreshSetup(Application& app, const std::vector<QString>& directories, int timerMinutes,
                           int monitorMinutes) {
    AutoRefreshList& r = app.autoRefresh;
    if (r.reading)
        return false;
    r.directories.clear();
    // addDirectory applies the list rules: relative, duplicate and nested folders are not taken,
    // and the list stops at its limit.
    for (const QString& dir : directories)
        r.addDirectory(dir);
    r.timerMinutes = timerMinutes;
    r.monitorMinutes = monitorMinutes;
    const bool any = !r.directories.empty();
    // The folder commands are usable only while at least one folder is listed.
    for (int code = kFirstAutoRefreshCommand; code <= kLastAutoRefreshCommand; ++code)
        app.commands.enable(code, any);
    PerformAutoRefresh(app, AutoRefreshCause::SetupChanged);
    return true;
}

void AutoRefreshSetupCommand(Application& app) {
    AutoRefreshSetupPort* setup = app.autoRefreshRun.setup;
    if (setup == nullptr || app.autoRefresh.reading)
        return;
    AutoRefreshSetup values{app.autoRefresh.directories, app.autoRefresh.timerMinutes,
                            app.autoRefresh.monitorMinutes};
    // runSetup edits a copy of the current values. Only a confirmed setup is applied, and
    // ApplyAutoRefreshSetup still refuses if a reading runs.
    if (setup->runSetup(values))
        ApplyAutoRefreshSetup(app, values.directories, values.timerMinutes, values.monitorMinutes);
}

bool AutoRefreshConnection::hasDirectories() const {
    return !m_app.autoRefresh.directories.empty();
}

bool AutoRefreshConnection::readingRunning() const {
    // Reports refreshRunning rather than reading, so a plain playlist load does not count.
    return m_app.autoRefresh.refreshRunning;
}

} // namespace tarnel
