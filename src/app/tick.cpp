/*
 * Runs the once-a-second tick and sets up the folder watches it polls. Tick first runs a quit that
 * was put off while busy; otherwise it returns while another tick runs or a quit is set, and then
 * steps through power, the timers view clock, search, folder changes, timers, tray, intro and
 * End-after, session, automatic playback, song and auto-refresh checks. StartFolderWatches fills
 * the monitor ids in TickState that CheckFolderChanges compares against.
 */
#include "app/tick.h"

#include "app/application.h"
#include "app/power.h"
#include "app/shutdown.h"
#include "app/tray.h"
#include "player/player_tick.h"
#include "player/sound_font_refresh.h"
#include "playlist/playlist_search.h"
#include "radio/radio_operations.h"
#include "refresh/auto_refresh.h"
#include "refresh/delayed_auto_refresh.h"
#include "refresh/drives.h"
#include "shell/session_pause.h"
#include "timers/timer_scheduler.h"

#include <algorithm>
#include <functional>

namespace tarnel {

namespace {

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

void CheckFolderChanges(Application& app) {
    TickState& t = app.tick;
    if (!t.folders)
        return;
    bool soundFonts = false;
    // An id that is neither the documents monitor nor a soundfont monitor is ignored, and several
    // soundfont hits refresh the menu only once.
    for (int monitor : t.folders->poll()) {
        if (monitor == t.documentsMonitor)
            app.ports.menus.quickFilesChanged();
        else if (std::find(t.soundFontMonitors.begin(), t.soundFontMonitors.end(), monitor) !=
                 t.soundFontMonitors.end())
            soundFonts = true;
    }
    if (soundFonts)
        RefreshSoundFontMenu(app);
}

} // namespace

void Tick(Application& app) {
    // The deferred quit is moved out and cleared before it is called, so it runs at most once;
    // that tick then does none of its other checks.
    if (app.shell.deferredQuit && !app.shell.busy) {
        const std::function<void()> quit = std::move(app.shell.deferredQuit);
        app.shell.deferredQuit = nullptr;
        quit();
        return;
    }
    if (app.tick.running || app.shell.quit)
        return;
    // The guard clears running on every return from here, so a tick entered while this one runs
    // returns at once.
    ReentryGuard guard(app.tick.running);
    // A power request that came while the player was busy gets its countdown now.
    CheckDeferredPower(app);

    if (app.timers.screen != nullptr && app.timers.screen->viewShown())
        app.timers.screen->updateViewClock();
    // The title notice attaches here.
    CheckPendingSearch(app);
    CheckFolderChanges(app);
    CheckTimers(app);
    TrayTick(app);

    AutoPlay autoPlay = AutoPlay::NotTried;
    // When intro mode or End-after took this tick, the session, automatic playback, song and
    // stream-title checks are all skipped.
    if (!CheckIntroAndEndAfter(app)) {
        if (!app.shell.busy) {
            CheckSession(app);
            autoPlay = CheckAutoPlay(app);
            if (autoPlay != AutoPlay::NotTried)
                CancelDelayedAutoRefresh(app);
        }
        // Also reached while busy, because automatic playback is then not tried: the delayed
        // refresh and song checks still run.
        if (autoPlay == AutoPlay::NotTried) {
            CheckDelayedAutoRefresh(app);
            CheckSong(app);
            CheckStreamTitle(app);
        }
    }
    // The auto-refresh intervals (not in a tick whose automatic playback read the folders).
    if (autoPlay != AutoPlay::Refreshed)
        AutoRefreshTick(app);
}

void StartFolderWatches(Application& app) {
    TickState& t = app.tick;
    t.folders = std::make_unique<FolderChangeWatch>();
    t.documentsMonitor = t.folders->add(app.locations.documentsFolder);
    t.soundFontMonitors.clear();
    QStringList folders{app.locations.programDir};
    for (const char* folder : kSoundFontFolders)
        folders.append(QString::fromLatin1(folder));
    // A folder whose watch could not be added (negative id) is left out of the soundfont list.
    for (const QString& folder : folders)
        if (const int monitor = t.folders->add(folder); monitor >= 0)
            t.soundFontMonitors.push_back(monitor);
    // A drive-watch event ends the player the same way a termination signal does.
    StartDriveWatch(app, [&app] { ShutDownOnSignal(app); });
}

} // namespace tarnel
