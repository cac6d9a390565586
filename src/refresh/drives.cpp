/*
 * Tracks removable, hot-pluggable and optical drives through the mount table, UDisks2 or sysfs,
 * reads auto-refresh folders from drives that arrive, and takes their songs out of the playlist
 * when they go. StartDriveWatch connects the mount watcher, the UDisks2 signals and the desktop's
 * unmount requests to DetectDrives, DriveArrived, DriveRemoved, DrivePreUnmount and the failure
 * handlers. MountsChanged compares each new mount table with the last one to feed them. A removal
 * is a locked phase in DriveState: PrepareRemoval sets busy, auto-doing and RemovingDevices and
 * suspends an affected song. DriveRemoved or DriveUnmountFailed end it through UnlockAfterRemoval,
 * moving past that song or restarting it.
 */
#include "refresh/drives.h"

#include "app/application.h"
#include "player/play_item.h"
#include "player/transport.h"
#include "playlist/add_commands.h"
#include "playlist/music_file_types.h"
#include "playlist/next_song.h"
#include "playlist/playlist_view_sync.h"
#include "playlist/scan_directory.h"
#include "playlist/song_lookup.h"
#include "refresh/auto_refresh.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <utility>

namespace tarnel {

namespace {

// How long a song from a drive that is about to go may fade out.
constexpr int kReleaseWaitMs = 500;

// True when the path lies under any of the mount points; an empty list gives false.
bool OnAny(const QString& path, const QStringList& mountPoints) {
    return std::any_of(mountPoints.begin(), mountPoints.end(),
                       [&path](const QString& m) { return PathOnMount(path, m); });
}

// Sources in order: an injected classify function, then UDisks2 when it knows the device (a
// negative kind means it does not), then sysfs under /sys.
int KindOf(const Application& app, unsigned major, unsigned minor) {
    const DriveState& d = app.drives;
    if (d.classify)
        return d.classify(major, minor);
    if (d.udisks && d.udisks->known())
        if (const int kind = d.udisks->kind(major, minor); kind >= 0)
            return kind;
    return ClassifyBlockDevice(QStringLiteral("/sys"), major, minor);
}

std::vector<OpticalDevice> OpticalDrives(const Application& app) {
    const DriveState& d = app.drives;
    if (d.opticalDrives)
        return d.opticalDrives();
    // With classify injected but no optical list injected, no optical drives are listed at all,
    // rather than asking UDisks2 or sysfs.
    if (d.classify)
        return {};
    if (d.udisks && d.udisks->known())
        return d.udisks->opticalDrives();
    return ListOpticalDevices(QStringLiteral("/sys"));
}

// Linear searches over at most kMaxDrives entries; the returned pointer points into drives and
// goes stale when DetectDrives clears that vector.
const Drive* DriveByNumber(const Application& app, unsigned major, unsigned minor) {
    for (const Drive& drive : app.drives.drives)
        if (drive.major == major && drive.minor == minor)
            return &drive;
    return nullptr;
}

const Drive* DriveByDevice(const Application& app, const QString& device) {
    for (const Drive& drive : app.drives.drives)
        if (drive.device == device)
            return &drive;
    return nullptr;
}

const Drive* DriveByMountPoint(const Application& app, const QString& mountPoint) {
    for (const Drive& drive : app.drives.drives)
        if (drive.mountPoints.contains(mountPoint))
            return &drive;
    return nullptr;
}

// The desktop announced an unmount of this drive (null: of something that is no drive).
void DesktopPreUnmount(Application& app, const Drive* drive) {
    DriveState& d = app.drives;
    // An optical drive without a mounted disc has no mount points and is ignored like an unknown
    // device.
    if (drive == nullptr || drive->mountPoints.isEmpty()) {
        app.log(QStringLiteral("DeviceChange: query remove"));
        app.log(QStringLiteral("  ignored (no volume!)"));
        return;
    }
    // Copied, because the drive pointer points into drives, which a rebuild of the drive list
    // would invalidate.
    const QStringList mountPoints = drive->mountPoints;
    // Nothing is timed when the unmount was denied or the program is unloading.
    if (!DrivePreUnmount(app, mountPoints) || app.shell.unloading)
        return;
    d.announced = mountPoints;
    // Without word from the desktop, a mount that is still there after a while was not unmounted.
    const int announcement = ++d.announcements;
    // The timer is tied to the unmount-request object, so Qt drops it if that object is destroyed
    // first.
    QTimer::singleShot(DriveState::kUnmountWaitMs, d.requests.get(), [&app, announcement] {
        DriveState& s = app.drives;
        // Skipped once the lock has ended or DriveRemoved or DriveUnmountFailed has cleared the
        // announcement.
        if (s.announcements != announcement || s.announced.isEmpty() || !s.locked)
            return;
        const bool stillThere = std::any_of(s.mounts.begin(), s.mounts.end(), [&s](const MountEntry& m) {
            return s.announced.contains(m.mountPoint);
        });
        // Any announced mount point still in the last-read table after kUnmountWaitMs counts as a
        // failed unmount, which unlocks and restarts an affected song.
        if (stillThere)
            DriveUnmountFailed(app);
    });
}

void DesktopUnmountFailed(Application& app, const Drive* drive, const QString& message) {
    const DriveState& d = app.drives;
    // A failure counts only during a locked removal and only for a drive that shares a mount point
    // with the announcement.
    if (drive == nullptr || !d.locked ||
        std::none_of(drive->mountPoints.begin(), drive->mountPoints.end(),
                     [&d](const QString& m) { return d.announced.contains(m); }))
        return;
    app.log(QStringLiteral("  unmount failed: ") + message);
    DriveUnmountFailed(app);
}

// Whether drives of this kind are detected: kiosk mode takes only what --dd (all) or --cd (optical) allow.
bool Detected(const Application& app, int kind) {
    const LaunchSwitches& sw = app.shell.switches;
    // Kind 0 means no drive; in kiosk mode --dd admits every kind and --cd admits only optical
    // (5).
    return kind != 0 && (!app.shell.kiosk || sw.dd || (sw.cd && kind == 5));
}

// The mount points in the table that belong to a drive (a detected one with `detectedOnly`).
QStringList DriveMountPoints(const Application& app, const std::vector<const MountEntry*>& which,
                             bool detectedOnly) {
    QStringList out;
    for (const MountEntry* m : which) {
        const int kind = KindOf(app, m->major, m->minor);
        // MountsChanged passes false for vanished mounts and true for new ones, so a vanished
        // mount of any drive kind is handled as a removal, while an arrival must pass the kiosk
        // rules.
        if (detectedOnly ? Detected(app, kind) : kind != 0)
            out << m->mountPoint;
    }
    return out;
}

// Where a drive's content is read from: its mount points, or the device node of an optical drive with no
// mounted disc (an audio CD, whose tracks are read as the device's folder).
QStringList DriveRoots(const Drive& drive) {
    if (drive.mountPoints.isEmpty() && drive.kind == 5)
        return {drive.device};
    return drive.mountPoints;
}

// A remount at the same point gets a new mount id, so it counts as one entry gone and one added.
bool SameMount(const MountEntry& a, const MountEntry& b) {
    return a.mountId == b.mountId && a.mountPoint == b.mountPoint && a.major == b.major && a.minor == b.minor;
}

void ReadFoldersOnDrive(Application& app, const QStringList& mountPoints) {
    Playlist& pl = app.playlist;
    std::vector<QString> folders;
    // Only auto-refresh folders lying on the drive are read, not the rest of the drive.
    for (const QString& dir : app.autoRefresh.directories)
        if (OnAny(dir, mountPoints))
            folders.push_back(dir);
    if (folders.empty())
        return;
    const bool monitors = app.autoRefreshRun.monitorsOn;
    // Change monitors are off during the scan and turned back on only if they were on before.
    if (monitors)
        SetAutoRefreshMonitors(app, false);
    pl.abortReading = false;
    pl.view().showReadingProgress(true);
    const MusicFileTypes enabled = EnabledFileTypes(app);
    const int oldCount = pl.count();
    const auto n = static_cast<long long>(folders.size());
    for (long long i = 0; i < n && !pl.abortReading; ++i) {
        const QString& dir = folders[static_cast<std::size_t>(i)];
        app.log(QStringLiteral("  adding ") + dir);
        // Each folder gets an equal share of the range R = kProgressRange; example: 4 folders give
        // folder 2 the span 2R/4 to 3R/4, computed in long long.
        const auto start = static_cast<int>(i * kProgressRange / n);
        const auto end = static_cast<int>((i + 1) * kProgressRange / n);
        // Scanned rows carry kAutoRefreshItem, which later lets removals and PrepareRemoval pick
        // them out.
        ScanDirectory(app, dir, 0, true, kAutoRefreshItem, start, end - start, enabled);
    }
    pl.view().showReadingProgress(false);
    if (monitors)
        SetAutoRefreshMonitors(app, true);
    // Only the rows appended by the scan are built, starting at the old count.
    if (pl.count() > oldCount)
        BuildRows(app, oldCount);
}

// Prepares the player for the drive going: locks it, stops a song from the drive, and with `final` takes
// the drive's songs out where the settings ask for it.
void PrepareRemoval(Application& app, const QStringList& mountPoints, bool final) {
    DriveState& d = app.drives;
    Playlist& pl = app.playlist;
    // An announced unmount followed by the actual removal prepares twice; the second call does not
    // enter these states again.
    if (!d.locked) {
        app.setBusy(true);
        app.setAutoDoing(true);
        app.setPlayerState(PlayerState::RemovingDevices);
    }
    d.locked = true;
    d.prepared = true;
    app.log(QStringLiteral("  AffectedDevices: ") + mountPoints.join(QLatin1Char(' ')));
    if (app.player.playing && !pl.currentSongPath.isEmpty() && OnAny(pl.currentSongPath, mountPoints)) {
        // currentAffected later decides whether the song restarts (failed unmount) or is skipped
        // (removal).
        d.currentAffected = true;
        // Remembered to play on should the unmount fail. The fade-out ends before the desktop unmounts; a
        // drive that is gone already gets none.
        SuspendSong(app, final ? 0 : kReleaseWaitMs);
        app.log(QStringLiteral("  CurrentSong: affected"));
    } else {
        app.log(QStringLiteral("  CurrentSong: not affected"));
    }
    // An announced unmount stops here: the next song and the rows stay in case the unmount fails.
    if (!final)
        return;
    if (pl.next.queued() && OnAny(pl.next.path, mountPoints)) {
        ClearNextSong(app);
        app.log(QStringLiteral("  NextSong: affected"));
    } else {
        app.log(QStringLiteral("  NextSong: not affected"));
    }
    // Kiosk mode or RemoveMissingSongs removes every folder on the drive; otherwise only
    // auto-refresh rows go, and only when auto-refresh folders exist.
    const bool removeAll = app.settings.RemoveMissingSongs || app.shell.kiosk;
    if (removeAll || !app.autoRefresh.directories.empty()) {
        app.log(QStringLiteral("  Removing affected songs from list"));
        RemoveDriveFolders(app, mountPoints, false, removeAll, false);
    }
}

// The change monitors are on, one for each auto-refresh folder in its order.
bool MonitorsFollowFolders(const Application& app) {
    const AutoRefreshRun& run = app.autoRefreshRun;
    // Monitor i belongs to folder i only while the counts match; otherwise the indexes cannot be
    // paired.
    return run.monitorsOn && run.monitors.count() == static_cast<int>(app.autoRefresh.directories.size());
}

// The change monitors of the auto-refresh folders on the drive go until the removal is over.
void CloseMonitorsOnDrive(Application& app, const QStringList& mountPoints) {
    AutoRefreshRun& run = app.autoRefreshRun;
    const std::vector<QString>& dirs = app.autoRefresh.directories;
    // Unpaired monitors are left alone here; UnlockAfterRemoval later turns them all on afresh.
    if (!MonitorsFollowFolders(app))
        return;
    for (int i = 0; i < run.monitors.count(); ++i) {
        const QString& dir = dirs[static_cast<std::size_t>(i)];
        if (run.monitors.monitor(i).valid && OnAny(dir, mountPoints)) {
            app.log(QStringLiteral("  Temp. disable AR for ") + dir);
            run.monitors.close(i);
        }
    }
}

void UnlockAfterRemoval(Application& app) {
    DriveState& d = app.drives;
    if (!d.locked)
        return;
    d.locked = false;
    d.currentAffected = false;
    app.setAutoDoing(false);
    // Only the RemovingDevices state set by PrepareRemoval is replaced; any other state stays.
    if (app.shell.playerState == PlayerState::RemovingDevices)
        app.setPlayerState(PlayerState::Stopped);
    // Monitors that were closed or became invalid are reopened one by one; if they no longer pair
    // with the folders, all are turned on again.
    if (app.autoRefresh.monitorMinutes > 0) {
        AutoRefreshRun& run = app.autoRefreshRun;
        const std::vector<QString>& dirs = app.autoRefresh.directories;
        if (!MonitorsFollowFolders(app)) {
            SetAutoRefreshMonitors(app, true);
        } else {
            // The folders whose monitors were closed for the drive (or went with it) are watched again.
            for (int i = 0; i < run.monitors.count(); ++i)
                if (!run.monitors.monitor(i).valid) {
                    app.log(QStringLiteral("  Re-Enable AR for ") + dirs[static_cast<std::size_t>(i)]);
                    run.monitors.reopen(i);
                }
        }
    }
    app.setBusy(false);
}

} // namespace

void StartDriveWatch(Application& app, std::function<void()> quit) {
    DriveState& d = app.drives;
    d.quit = std::move(quit);
    // The playlist uses this to tell whether a device path belongs to a known optical drive.
    app.playlist.knownOpticalDrive = [&app](const QString& device) {
        const Drive* drive = DriveByDevice(app, device);
        return drive != nullptr && drive->kind == 5;
    };
    const QByteArray baseFolder = QFile::encodeName(QFileInfo(app.locations.basePath).absolutePath());
    // O_PATH opens the folder without reading it, yet the open descriptor keeps its file system in
    // use.
    d.baseFolder.reset(::open(baseFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    d.udisks = std::make_unique<UDisksDrives>();
    // first makes the source appear in the log once, on the first change UDisks2 reports.
    d.udisks->changed = [&app, first = true]() mutable {
        if (std::exchange(first, false))
            app.log(QStringLiteral("  drives from UDisks2"));
        DetectDrives(app);
    };
    d.udisks->mediaArrived = [&app](const QString& device) {
        // Inserted media in an optical drive is handled as an arrival at its device node, where
        // the tracks are read.
        if (Detected(app, 5))
            DriveArrived(app, {device});
    };
    d.udisks->mediaRemoved = [&app](const QString& device) {
        // The disc's tracks go by the rules of a pulled drive; a mounted data disc goes with its mount.
        const Drive* drive = DriveByDevice(app, device);
        if (Detected(app, 5) && (drive == nullptr || drive->mountPoints.isEmpty()))
            DriveRemoved(app, {device});
    };
    d.udisks->unmountFailed = [&app](unsigned major, unsigned minor, const QString& message) {
        DesktopUnmountFailed(app, DriveByNumber(app, major, minor), message);
    };
    d.requests = std::make_unique<UnmountRequests>();
    d.requests->mountPreUnmount = [&app](const QString& mountPoint) {
        DesktopPreUnmount(app, DriveByMountPoint(app, mountPoint));
    };
    auto byObject = [&app](const QString& block) -> const Drive* {
        unsigned major = 0;
        unsigned minor = 0;
        if (app.drives.udisks->deviceOf(block, major, minor))
            return DriveByNumber(app, major, minor);
        // Without UDisks2 the object's name is the device's.
        return DriveByDevice(app, QStringLiteral("/dev/") + block.section(QLatin1Char('/'), -1));
    };
    d.requests->devicePreUnmount = [&app, byObject](const QString& block) {
        DesktopPreUnmount(app, byObject(block));
    };
    d.requests->deviceUnmountFailed = [&app, byObject](const QString& block, const QString& message) {
        DesktopUnmountFailed(app, byObject(block), message);
    };
    d.watch = std::make_unique<MountWatch>();
    // The first table is read and drives are detected before the change handler is attached, so
    // the first change is compared with this table.
    d.mounts = d.watch->read();
    DetectDrives(app);
    d.watch->changed = [&app] {
        if (app.drives.watch)
            MountsChanged(app, app.drives.watch->read());
    };
}

void DetectDrives(Application& app) {
    DriveState& d = app.drives;
    const LaunchSwitches& sw = app.shell.switches;
    // Kiosk mode keeps the drives away unless --dd (all drives) or --cd (optical drives) lets them in.
    if (app.shell.kiosk && !sw.dd && !sw.cd) {
        app.log(QStringLiteral("Detecting CD drives ignored (kiosk mode)"));
        return;
    }
    app.log(QStringLiteral("Detecting CD drives"));
    // Rebuilt from scratch, so pointers from earlier DriveBy lookups become stale here.
    d.drives.clear();
    for (const MountEntry& m : d.mounts) {
        const int kind = KindOf(app, m.major, m.minor);
        if (!Detected(app, kind))
            continue;
        auto it = std::find_if(d.drives.begin(), d.drives.end(),
                               [&m](const Drive& x) { return x.major == m.major && x.minor == m.minor; });
        // Several mounts of one device number collect into a single drive; new devices beyond
        // kMaxDrives are dropped.
        if (it != d.drives.end()) {
            it->mountPoints << m.mountPoint;
        } else if (static_cast<int>(d.drives.size()) < DriveState::kMaxDrives) {
            // The table's source becomes the device name; the label is filled in below.
            d.drives.push_back({m.major, m.minor, kind, m.source, {m.mountPoint}, {}});
        }
    }
    // Optical drives count with no disc in them too.
    for (const OpticalDevice& o : OpticalDrives(app))
        if (DriveByNumber(app, o.major, o.minor) == nullptr &&
            static_cast<int>(d.drives.size()) < DriveState::kMaxDrives)
            d.drives.push_back({o.major, o.minor, 5, o.device, {}, {}});
    if (d.udisks && d.udisks->known())
        for (Drive& drive : d.drives)
            drive.label = d.udisks->label(drive.major, drive.minor);
    QStringList names;
    for (const Drive& drive : d.drives)
        names << DriveName(drive);
    app.log(QStringLiteral("  detected: ") + names.join(QLatin1Char(' ')));
    // These commands are enabled only while some drive is known.
    for (int code : {21, 22, 23})
        app.commands.enable(code, !d.drives.empty());
    app.ports.menus.drivesChanged();
}

void MountsChanged(Application& app, const std::vector<MountEntry>& now) {
    DriveState& d = app.drives;
    std::vector<const MountEntry*> added;
    std::vector<const MountEntry*> gone;
    // added and gone hold pointers into now and into the old table.
    for (const MountEntry& m : now)
        if (std::none_of(d.mounts.begin(), d.mounts.end(),
                         [&m](const MountEntry& o) { return SameMount(m, o); }))
            added.push_back(&m);
    for (const MountEntry& m : d.mounts)
        if (std::none_of(now.begin(), now.end(), [&m](const MountEntry& o) { return SameMount(m, o); }))
            gone.push_back(&m);
    const QStringList removed = DriveMountPoints(app, gone, false);
    const QStringList arrived = DriveMountPoints(app, added, true);
    // Replaced only after both lists are resolved, because gone points into the old table.
    d.mounts = now;
    if (!removed.isEmpty())
        DriveRemoved(app, removed);
    if (!arrived.isEmpty())
        DriveArrived(app, arrived);
    // Mount changes that touch no drive still run detection again.
    if (removed.isEmpty() && arrived.isEmpty() && (!added.empty() || !gone.empty()))
        DetectDrives(app);
}

void DriveArrived(Application& app, const QStringList& mountPoints) {
    app.log(QStringLiteral("DeviceChange: arrival"));
    if (app.shell.unloading)
        return;
    DetectDrives(app);
    // Drives are detected even while busy; only the reading of folders waits for idle.
    if (app.shell.busy || app.autoRefresh.reading)
        return;
    app.log(QStringLiteral("  AffectedDevices: ") + mountPoints.join(QLatin1Char(' ')));
    app.setBusy(true);
    app.setAutoDoing(true);
    {
        ReadingStatus status(app);
        if (app.shell.kiosk) {
            app.log(QStringLiteral("  Refresh (drives: ") + mountPoints.join(QLatin1Char(' ')) +
                    QLatin1Char(')'));
            // The flags are lowered first because RemoveDriveFolders refuses a rescan while busy
            // or reading; kiosk mode drops the arrived roots and rescans them whole.
            app.setAutoDoing(false);
            app.setBusy(false);
            RemoveDriveFolders(app, mountPoints, true, true, true);
            return;
        }
        app.log(QStringLiteral("Trying AutoRefresh on new device (drives: ") +
                mountPoints.join(QLatin1Char(' ')) + QLatin1Char(')'));
        ReadFoldersOnDrive(app, mountPoints);
    }
    app.setAutoDoing(false);
    app.setBusy(false);
    LetAutoPlayStart(app);
    CheckOldItems(app);
    app.autoRefreshRun.refreshSince = app.clock.steadyMs();
    app.autoRefreshRun.monitorSince = app.autoRefreshRun.refreshSince;
}

bool DrivePreUnmount(Application& app, const QStringList& mountPoints) {
    DriveState& d = app.drives;
    app.log(QStringLiteral("DeviceChange: query remove"));
    // A removal already locked admits further announcements without the checks below.
    bool permitted = d.locked;
    if (!permitted && !app.shell.busy && !app.autoRefresh.reading && !app.shell.unloading) {
        app.log(QStringLiteral("  AffectedVolumes(s): ") + mountPoints.join(QLatin1Char(' ')));
        if (OnAny(app.locations.basePath, mountPoints)) {
            // The drive with the program's own files stays, unless the program was told to quit for it.
            const LaunchSwitches& sw = app.shell.switches;
            if (sw.portQuit && sw.quitAction == QuitAction::Plain && d.quit) {
                d.quit();
                // d.quit is expected to set unloading; if it did not, the unmount is still denied.
                if (app.shell.unloading) {
                    app.log(QStringLiteral("  permitted (player is locked now)"));
                    return true;
                }
            }
            app.log(QStringLiteral("  denied (player is locked)"));
            return false;
        }
        permitted = true;
    }
    if (!permitted) {
        app.log(QStringLiteral("  denied (player is locked)"));
        return false;
    }
    app.log(QStringLiteral("  permitted (player is locked now)"));
    // Monitors are closed only by the call that starts the lock; PrepareRemoval sets it.
    if (!d.locked)
        CloseMonitorsOnDrive(app, mountPoints);
    PrepareRemoval(app, mountPoints, false);
    return true;
}

void DriveUnmountFailed(Application& app) {
    DriveState& d = app.drives;
    app.log(QStringLiteral("DeviceChange: query remove failed"));
    if (!d.locked)
        return;
    // Read before UnlockAfterRemoval clears it.
    const bool resume = d.currentAffected;
    d.prepared = false;
    d.announced.clear();
    UnlockAfterRemoval(app);
    if (resume)
        ResumeSong(app, ResumeMode::Restart);
}

void DriveRemoved(Application& app, const QStringList& mountPoints) {
    DriveState& d = app.drives;
    app.log(QStringLiteral("DeviceChange: removal complete"));
    // Without an announcement the removal is prepared now as final: no fade-out, and songs go at
    // once; when unlocked and busy, reading or unloading, nothing is removed.
    if (!d.prepared) {
        if (d.locked || (!app.shell.busy && !app.autoRefresh.reading && !app.shell.unloading))
            PrepareRemoval(app, mountPoints, true);
    } else {
        // Announced: the songs were kept for a failed unmount; now they go where the settings say so.
        const bool removeAll = app.settings.RemoveMissingSongs || app.shell.kiosk;
        if (removeAll || !app.autoRefresh.directories.empty())
            RemoveDriveFolders(app, mountPoints, false, removeAll, false);
    }
    d.prepared = false;
    d.announced.clear();
    DetectDrives(app);
    // Read before unlocking; the affected song is skipped with Advance once the lock is released.
    const bool next = d.currentAffected;
    UnlockAfterRemoval(app);
    if (next)
        ResumeSong(app, ResumeMode::Advance);
}

void RemoveDriveFolders(Application& app, const QStringList& mountPoints, bool rootsOnly, bool allFolders,
                        bool rescan) {
    Playlist& pl = app.playlist;
    // A rescan needs an idle player; a plain removal runs even when busy and restores the earlier
    // busy state.
    if (rescan && (app.shell.busy || app.autoRefresh.reading))
        return;
    const bool busyBefore = app.shell.busy;
    app.setBusy(true);
    app.setAutoDoing(true);
    std::vector<int> removed;
    // Walks top-level folder rows; each block runs up to the next row of depth 0. Example: roots
    // at rows 0 and 4 with rows 1 to 3 deeper make block 0..3.
    for (int r = 0; r < pl.count();) {
        const bool top = pl.rows.isNode(r) && pl.rows.depth(r) == 0;
        if (!top) {
            ++r;
            continue;
        }
        const QString path = pl.rows.path(r);
        // rootsOnly matches a root's exact path against the list; otherwise any root lying on a
        // mount point matches.
        const bool take = (rootsOnly ? mountPoints.contains(path) : OnAny(path, mountPoints)) &&
                          (allFolders || (pl.rows.flags(r) & kAutoRefreshItem) != 0);
        int end = r + 1;
        while (end < pl.count() && pl.rows.depth(end) > 0)
            ++end;
        if (take)
            for (int i = r; i < end; ++i)
                removed.push_back(i);
        r = end;
    }
    if (!removed.empty()) {
        // removed is filled in ascending row order, which binary_search requires.
        if (pl.next.queued() && std::binary_search(removed.begin(), removed.end(), pl.next.row))
            ClearNextSong(app);
        RemoveRowsMovingCaret(app, removed);
        pl.view().directoryStructureChanged();
    }
    pl.abortReading = false;
    if (!rescan) {
        // The removal's own lock ends with the removal (UnlockAfterRemoval).
        if (!app.drives.locked) {
            app.setAutoDoing(false);
            app.setBusy(busyBefore);
        }
        return;
    }
    pl.view().showReadingProgress(true);
    const MusicFileTypes enabled = EnabledFileTypes(app);
    const int oldCount = pl.count();
    const auto n = static_cast<long long>(mountPoints.size());
    // Scanning stops when the playlist is one row short of capacity or a reading is aborted.
    for (long long i = 0; i < n && pl.count() < pl.capacity() - 1 && !pl.abortReading; ++i) {
        const auto start = static_cast<int>(i * kProgressRange / n);
        const auto end = static_cast<int>((i + 1) * kProgressRange / n);
        // Rescanned roots are added without the auto-refresh flag (0), unlike ReadFoldersOnDrive.
        ScanDirectory(app, mountPoints[static_cast<qsizetype>(i)], 0, true, 0, start, end - start, enabled);
    }
    pl.view().showReadingProgress(false);
    if (pl.count() > oldCount)
        BuildRows(app, oldCount);
    app.setAutoDoing(false);
    app.setBusy(busyBefore);
    LetAutoPlayStart(app);
}

void RefreshDriveContent(Application& app, int index) {
    const std::vector<Drive>& drives = app.drives.drives;
    QStringList mountPoints;
    for (int i = 0; i < static_cast<int>(drives.size()); ++i)
        if (index < 0 || i == index)
            mountPoints << DriveRoots(drives[static_cast<std::size_t>(i)]);
    if (!mountPoints.isEmpty())
        RemoveDriveFolders(app, mountPoints, true, true, true);
}

} // namespace tarnel
