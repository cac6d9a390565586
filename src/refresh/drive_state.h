#pragma once

#include "base/unique_fd.h"
#include "shell/mount_table.h"
#include "shell/udisks_drives.h"
#include "shell/unmount_requests.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tarnel {

// A drive that comes and goes: a block device with a file system (or an optical drive) and where it is
// mounted.
struct Drive {
    unsigned major = 0;
    unsigned minor = 0;
    int kind = 0;            // 2 removable media, 3 fixed on a hot-pluggable bus, 5 optical
    QString device;          // the device node the table names, e.g. /dev/sdb1
    QStringList mountPoints; // none for an optical drive without a mounted disc
    QString label;           // the volume label where UDisks2 tells it
};

// How a drive is named in the log and its menu: its mount points, or its device without a mounted disc.
inline QString DriveName(const Drive& drive) {
    return drive.mountPoints.isEmpty() ? drive.device : drive.mountPoints.join(QLatin1Char(' '));
}

// The detected drives and what a removal in progress holds.
struct DriveState {
    static constexpr int kMaxDrives = 24;
    // An announced unmount that has not happened by then has failed.
    static constexpr int kUnmountWaitMs = 10000;

    std::vector<Drive> drives;
    std::vector<MountEntry> mounts; // the mount table as last read
    std::unique_ptr<MountWatch> watch;
    std::unique_ptr<UDisksDrives> udisks;
    std::unique_ptr<UnmountRequests> requests;
    // Held for the whole run on the folder of the program's own files: the kernel refuses to unmount the
    // drive that holds them while the player runs.
    UniqueFd baseFolder;
    // Tells the kind of a block device (0: not such a drive); unset, UDisks2 decides, or sysfs under /sys
    // for the devices it does not list.
    std::function<int(unsigned major, unsigned minor)> classify;
    // The optical drives, with or without a disc; unset, UDisks2 or sysfs lists them.
    std::function<std::vector<OpticalDevice>()> opticalDrives;
    // Ends the program for a drive the desktop wants to unmount (--portquit).
    std::function<void()> quit;
    bool locked = false;
    bool prepared = false;
    bool currentAffected = false;
    // The mount points of an announced unmount still waited for.
    QStringList announced;
    int announcements = 0;
};

} // namespace tarnel
