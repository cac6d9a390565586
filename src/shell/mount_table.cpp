/*
 * Reads the kernel's mount table and classifies block devices through sysfs. ParseMountInfo splits
 * each mountinfo line on blanks and decodes the escaped fields with DecodeMountField. MountWatch
 * keeps a descriptor open only to be woken: its notifier drains the file and calls `changed`,
 * while read() opens the file afresh and parses the whole table. ClassifyBlockDevice and
 * ListOpticalDevices read sysfs under a root the caller passes in.
 */
#include "shell/mount_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

namespace tarnel {

QString DecodeMountField(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // An escape needs a backslash plus three more bytes, so a backslash near the end of the
        // field is copied as it is.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArrayView digits = field.sliced(i + 1, 3);
            bool ok = true;
            int value = 0;
            for (char d : digits) {
                ok = ok && d >= '0' && d <= '7';
                value = value * 8 + (d - '0');
            }
            // Three octal digits can reach 511. For example "\040" gives 32, a blank, while "\777"
            // stays as four literal bytes.
            if (ok && value < 256) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    // The decoded bytes are turned into a QString with the local file-name encoding.
    return QFile::decodeName(out);
}

std::vector<MountEntry> ParseMountInfo(const QByteArray& text) {
    std::vector<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // id parent major:minor root mountpoint options [optional fields] - fstype source superoptions
        const QList<QByteArray> f = line.split(' ');
        // Six fixed fields, the "-" separator and three more make at least ten. Shorter lines,
        // such as the empty one after the final newline, are skipped.
        if (f.size() < 10)
            continue;
        MountEntry m;
        bool ok = false;
        m.mountId = f[0].toInt(&ok);
        const QList<QByteArray> dev = f[2].split(':');
        if (!ok || dev.size() != 2)
            continue;
        m.major = dev[0].toUInt(&ok);
        if (!ok)
            continue;
        m.minor = dev[1].toUInt(&ok);
        if (!ok)
            continue;
        m.mountPoint = DecodeMountField(f[4]);
        // Optional fields start at index 6 and vary in number, so the separator is found by
        // searching for it.
        qsizetype dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // The separator must be followed by the file-system type and the source. Otherwise the
        // line is dropped.
        if (dash + 2 >= f.size())
            continue;
        m.fsType = DecodeMountField(f[dash + 1]);
        m.source = DecodeMountField(f[dash + 2]);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

bool PathOnMount(const QString& path, const QString& mountPoint) {
    // The root mount holds every absolute path; the general rule would demand a second slash after
    // "/".
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || (path.size() > mountPoint.size() && path.startsWith(mountPoint) &&
                                  path[mountPoint.size()] == QLatin1Char('/'));
}

MountWatch::MountWatch(const QString& path, QObject* parent) : QObject(parent), m_path(path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // Mountinfo changes are signalled as an exceptional condition, so only the Exception notifier
    // type fires.
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Exception);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        // The mark stays until the file is read again from the start.
        char buffer[4096];
        ::lseek(m_fd, 0, SEEK_SET);
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
        if (changed)
            changed();
    });
}

MountWatch::~MountWatch() {
    // The notifier is destroyed before its descriptor is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<MountEntry> MountWatch::read() const {
    QFile file(m_path);
    // An unreadable file gives an empty table.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMountInfo(file.readAll());
}

namespace {

QString ReadSysValue(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Values are read whole and trimmed, so "1\n" compares equal to "1". A missing file gives an
    // empty string.
    return QString::fromLatin1(f.readAll()).trimmed();
}

} // namespace

int ClassifyBlockDevice(const QString& sysRoot, unsigned major, unsigned minor) {
    // For example, sysRoot "/sys" with major 8 and minor 1 gives "/sys/dev/block/8:1", a link
    // resolved below.
    const QString link = sysRoot + QStringLiteral("/dev/block/%1:%2").arg(major).arg(minor);
    QString device = QFileInfo(link).canonicalFilePath();
    // A device number sysfs does not know resolves to an empty path and counts as no such drive.
    if (device.isEmpty())
        return 0;
    // A partition: the disk is its parent.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).path();
    const QString name = QFileInfo(device).fileName();
    // The checks run in order, so an optical drive is reported as 5 even when it is also
    // removable.
    if (name.startsWith(QLatin1String("sr")) ||
        ReadSysValue(device + QStringLiteral("/device/type")) == QLatin1String("5"))
        return 5;
    if (ReadSysValue(device + QStringLiteral("/removable")) == QLatin1String("1"))
        return 2;
    // The bus is read from the resolved device path itself, so a disk found under a USB or
    // FireWire controller gives 3.
    if (device.contains(QLatin1String("/usb")) || device.contains(QLatin1String("/firewire")))
        return 3;
    return 0;
}

std::vector<OpticalDevice> ListOpticalDevices(const QString& sysRoot) {
    std::vector<OpticalDevice> out;
    const QDir dir(sysRoot + QStringLiteral("/class/block"));
    for (const QString& name :
         dir.entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System, QDir::Name)) {
        // Each entry's "dev" file holds "major:minor"; anything that does not split into two parts
        // is skipped.
        const QStringList number =
            ReadSysValue(dir.filePath(name) + QStringLiteral("/dev")).split(QLatin1Char(':'));
        if (number.size() != 2)
            continue;
        // Unparsable numbers become 0 here, since toUInt is not checked.
        out.push_back({number[0].toUInt(), number[1].toUInt(), QStringLiteral("/dev/") + name});
    }
    return out;
}

} // namespace tarnel
