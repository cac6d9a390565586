#pragma once

#include "shell/mount_table.h"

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
    int kind = 0;   // 2 removable media, 3 fixed on a hot-pluggable bus, 5 optical
    QString device; // the device node the table names, e.g. /dev/sdb1
    QStringList mountPoints;
};

// The detected drives and what a removal in progress holds.
struct DriveState {
    static constexpr int kMaxDrives = 24;

    std::vector<Drive> drives;
    std::vector<MountEntry> mounts; // the mount table as last read
    std::unique_ptr<MountWatch> watch;
    // Tells the kind of a block device (0: not such a drive); unset, sysfs under /sys decides.
    std::function<int(unsigned major, unsigned minor)> classify;
    bool locked = false;
    bool prepared = false;
    bool currentAffected = false;
};

} // namespace tarnel
