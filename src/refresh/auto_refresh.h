#pragma once

#include "playlist/playlist_ports.h"

#include <QString>
#include <vector>

namespace tarnel {

class Application;

// How a refresh goes for one cause.
struct AutoRefreshOptions {
    bool keepSelection = false;    // the caret is left alone (the playlist load places it)
    bool force = false;            // runs even while another reading runs
    bool duringLoad = false;       // a playlist load runs and builds the view rows itself
    bool keepRefreshSongs = false; // the rows the folders brought stay (the playlist is empty or just loaded)
    bool renewMonitors = false;    // the change monitors are closed and set up again
};
AutoRefreshOptions AutoRefreshOptionsFor(AutoRefreshCause cause);

// Removes the songs the auto-refresh folders brought and reads the folders again. The song that plays stays
// current when its file is still there. Without folders, a forced refresh only removes such songs.
void PerformAutoRefresh(Application& app, AutoRefreshCause cause);

// Opens (when the check interval is on) or closes the change monitors, one per folder.
void SetAutoRefreshMonitors(Application& app, bool on);
// Reads what the monitors collected since the last check; a change refreshes the folders once.
void CheckAutoRefreshMonitors(Application& app);
// The tick's turn: the monitor check and the refresh interval, each when its minutes have passed.
void AutoRefreshTick(Application& app);

// The setup was confirmed: the folders (taken by the usual rules) and the intervals (minutes, negative for
// off) become the ones in use, the commands follow, and the folders are read again with new monitors.
// False while a reading runs (nothing changes then).
bool ApplyAutoRefreshSetup(Application& app, const std::vector<QString>& directories, int timerMinutes,
                           int monitorMinutes);

// Autorefresh setup: the dialog, then the confirmed values take effect (ApplyAutoRefreshSetup).
void AutoRefreshSetupCommand(Application& app);

// The playlist's way to the folders.
class AutoRefreshConnection final : public AutoRefreshPort {
public:
    explicit AutoRefreshConnection(Application& app) : m_app(app) {}
    bool hasDirectories() const override;
    void perform(AutoRefreshCause cause) override { PerformAutoRefresh(m_app, cause); }
    bool readingRunning() const override;

private:
    Application& m_app;
};

} // namespace tarnel
