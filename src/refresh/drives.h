#pragma once

#include "shell/mount_table.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace tarnel {

class Application;

// Reads the mount table, detects the drives and follows the table's changes and the desktop's unmounts
// from then on; holds the folder of the program's own files. `quit` ends the program for an unmount of
// that drive (--portquit).
void StartDriveWatch(Application& app, std::function<void()> quit);
// The drives (removable, hot-pluggable or optical, at most 24) from the mount table as last read.
void DetectDrives(Application& app);
// The mount table now: a new mount of a drive is an arrival, a mount of a drive that went is a removal
// that nobody announced.
void MountsChanged(Application& app, const std::vector<MountEntry>& now);

// A drive arrived at these mount points: the auto-refresh folders on it are read into the playlist.
void DriveArrived(Application& app, const QStringList& mountPoints);
// The desktop is about to unmount: the player lets go of the drive (a song from it stops, its songs leave
// the playlist where the settings say so). False (denied) while a reading runs or for the drive that holds
// the program's own files, unless the program quits for it with --portquit.
bool DrivePreUnmount(Application& app, const QStringList& mountPoints);
// The unmount failed: a song that was stopped for it plays again, and the player is unlocked.
void DriveUnmountFailed(Application& app);
// The mounts went (announced or not): their songs are handled, the player is unlocked and goes on with the
// next song when the one that played was on them.
void DriveRemoved(Application& app, const QStringList& mountPoints);

// Takes the top-level folders on these mount points out of the playlist: only folders that are a mount
// point itself with `rootsOnly`, only auto-refresh folders unless `allFolders`. With `rescan` the mount
// points are read in again as folders.
void RemoveDriveFolders(Application& app, const QStringList& mountPoints, bool rootsOnly, bool allFolders,
                        bool rescan);
// Refresh drive content: the drive at `index` of the detected drives, or all of them for -1.
void RefreshDriveContent(Application& app, int index);

} // namespace tarnel
