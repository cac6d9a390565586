#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace tarnel {

// An optical drive, with or without a disc in it.
struct OpticalDevice {
    unsigned major = 0;
    unsigned minor = 0;
    QString device; // /dev/sr0
};

// One line of /proc/self/mountinfo.
struct MountEntry {
    int mountId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    QString mountPoint; // octal escapes (\040 for a blank) decoded
    QString fsType;
    QString source;
};

// Parses mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(const QByteArray& text);
// Decodes the kernel's octal escapes ("\040" -> " ").
QString DecodeMountField(QByteArrayView field);
// `path` is the mount point or lies below it, compared by whole components: /media/u/A holds /media/u/A/x
// but not /media/u/AB.
bool PathOnMount(const QString& path, const QString& mountPoint);

// Reads a mountinfo file (normally /proc/self/mountinfo) and tells when the system's mounts change: the
// kernel marks the open file with an exceptional condition (POLLPRI) after every mount and unmount.
class MountWatch final : public QObject {
    Q_OBJECT
public:
    explicit MountWatch(const QString& path = QStringLiteral("/proc/self/mountinfo"),
                        QObject* parent = nullptr);
    ~MountWatch() override;

    std::vector<MountEntry> read() const;
    std::function<void()> changed;

private:
    QString m_path;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// The kind of removable drive a block device is, from sysfs under `sysRoot` (normally "/sys"):
// 5 optical, 2 removable media, 3 fixed on a hot-pluggable bus (USB, FireWire), 0 no such drive.
int ClassifyBlockDevice(const QString& sysRoot, unsigned major, unsigned minor);
// The optical drives sysfs under `sysRoot` lists (block devices sr0, sr1, ...), with or without a disc.
std::vector<OpticalDevice> ListOpticalDevices(const QString& sysRoot);

} // namespace tarnel
