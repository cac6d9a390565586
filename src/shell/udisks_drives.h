#pragma once

#include "shell/mount_table.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <vector>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace tarnel {

// The block devices and drives UDisks2 knows, read from its object manager on the system bus and kept up
// to date from its signals: what kind of drive a device is, its volume label, the optical drives, a disc put
// into one of them, and unmounts that failed. Nothing here ever waits for the service: until its answer
// has come (or without the service) `known()` is false and the caller asks sysfs.
class UDisksDrives final : public QObject {
    Q_OBJECT
public:
    explicit UDisksDrives(QObject* parent = nullptr);
    ~UDisksDrives() override;

    // The service answered: its table stands for the machine's devices.
    bool known() const { return m_known; }
    // 5 optical, 2 removable media, 3 fixed on a hot-pluggable bus, 0 no such drive (or hidden from the
    // desktop), -1 a device UDisks2 does not list.
    int kind(unsigned major, unsigned minor) const;
    QString label(unsigned major, unsigned minor) const;
    std::vector<OpticalDevice> opticalDrives() const;
    // The device number of a block object (/org/freedesktop/UDisks2/block_devices/sdb1).
    bool deviceOf(const QString& blockObject, unsigned& major, unsigned& minor) const;

    // The table was read or a device came, went or changed.
    std::function<void()> changed;
    // A disc was put into the optical drive with this device node.
    std::function<void(const QString& device)> mediaArrived;
    // The disc was taken out of the optical drive with this device node.
    std::function<void(const QString& device)> mediaRemoved;
    // Unmounting the file system with this device number failed (the message is the service's).
    std::function<void(unsigned major, unsigned minor, const QString& message)> unmountFailed;

private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);
    void jobCompleted(const QDBusMessage& message);

private:
    struct Block {
        unsigned major = 0;
        unsigned minor = 0;
        QString device;
        QString drive; // object path, "/" for none
        QString label;
        bool ignore = false;
    };
    struct DriveInfo {
        bool optical = false;
        bool mediaRemovable = false;
        bool removable = false;
        bool mediaAvailable = false;
    };

    void managedObjects(QDBusPendingCallWatcher* call);
    void addInterfaces(const QString& path, const std::map<QString, QVariantMap>& interfaces);
    const Block* blockOf(unsigned major, unsigned minor) const;

    std::map<QString, Block> m_blocks;
    std::map<QString, DriveInfo> m_drives;
    // Unmount jobs running: job object -> the block objects it works on.
    std::map<QString, QStringList> m_unmountJobs;
    bool m_known = false;
};

} // namespace tarnel
