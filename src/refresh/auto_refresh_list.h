#pragma once

#include "shell/tree_change_watch.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tarnel {

// The folders whose songs the player keeps in the playlist by itself, and the two intervals that drive
// the refreshes. Stored in the own playlist file; the scanning lives elsewhere.
struct AutoRefreshList {
    static constexpr int kMaxDirectories = 256;

    // Absolute paths, sorted by plain string order, no duplicates, none inside another.
    std::vector<QString> directories;
    // Minutes between refreshes and between checks of the change monitors. Zero or negative: off, the
    // magnitude kept for the setup dialog.
    int timerMinutes = 0;
    int monitorMinutes = 0;
    // An automatic reading runs: a playlist load, a folder scan or a refresh.
    bool reading = false;
    // A refresh waits for a minute of quiet; a transport command in between cancels it.
    bool delayedPending = false;
    std::int64_t delayedSince = 0;           // steady ms
    std::uint32_t delayedTransportStamp = 0; // the player's transport stamp when it was asked for
    // A refresh itself runs (removing and reading the folders again).
    bool refreshRunning = false;

    // Takes an absolute folder unless it is already in the list or lies inside a listed one; listed folders
    // inside it leave the list. Trailing "/" are dropped. False when the folder was not taken.
    bool addDirectory(const QString& folder);

    static bool timerInRange(int minutes) { return Magnitude(minutes) >= 10 && Magnitude(minutes) <= 180; }
    static bool monitorInRange(int minutes) { return Magnitude(minutes) >= 2 && Magnitude(minutes) <= 30; }

private:
    static long long Magnitude(int v) { return v < 0 ? -static_cast<long long>(v) : v; }
};

// The folders and intervals as the setup dialog edits them.
struct AutoRefreshSetup {
    std::vector<QString> directories;
    int timerMinutes = 0;   // negative: off, the magnitude kept
    int monitorMinutes = 0; // negative: off, the magnitude kept
};

// The setup dialog: shows `current` and returns the confirmed values, or nothing when cancelled.
class AutoRefreshSetupPort {
public:
    virtual ~AutoRefreshSetupPort() = default;
    virtual bool runSetup(AutoRefreshSetup& values) = 0;
};

// What the refreshes keep while the player runs: the change monitors of the folders and when the
// interval and the monitor check last started.
struct AutoRefreshRun {
    TreeChangeWatch monitors;
    bool monitorsOn = false;
    // The monitors were renewed after they saw a change that was not checked yet.
    bool changesPending = false;
    std::int64_t refreshSince = 0; // steady ms
    std::int64_t monitorSince = 0; // steady ms
    AutoRefreshSetupPort* setup = nullptr;
};

} // namespace tarnel
