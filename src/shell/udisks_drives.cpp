/*
 * Keeps a cache of UDisks2's block devices, drives and unmount jobs, keyed by object path.
 * GetManagedObjects fills it once; InterfacesAdded, InterfacesRemoved, PropertiesChanged and job
 * Completed signals then keep it current. addInterfaces turns each object's property maps into
 * Block, DriveInfo or job records. The queries look up a block by device number and join it to its
 * drive through the block's Drive path. The callbacks changed, mediaArrived, mediaRemoved and
 * unmountFailed are called only when set.
 */
#include "shell/udisks_drives.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <algorithm>
#include <sys/sysmacros.h>

namespace tarnel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kJob = QStringLiteral("org.freedesktop.UDisks2.Job");
constexpr int kCallTimeoutMs = 5000;

using Interfaces = std::map<QString, QVariantMap>;

// A value of a property map as the bus gave it: nested containers stay marshalled.
QVariant Plain(const QVariant& v) {
    // One level of QDBusVariant wrapping is removed. Anything else, including a marshalled array,
    // is returned as it came.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return v;
}

// a{sa{sv}}: interface -> properties.
Interfaces ReadInterfaces(const QDBusArgument& arg) {
    // Reading starts at the argument's current position, which must be a map. This serves both the
    // nested map of GetManagedObjects and the second argument of InterfacesAdded.
    Interfaces out;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString name;
        QVariantMap props;
        arg.beginMapEntry();
        arg >> name >> props;
        arg.endMapEntry();
        out.emplace(name, props);
    }
    arg.endMap();
    return out;
}

QString ObjectPathOf(const QVariant& v) {
    const QVariant p = Plain(v);
    if (p.userType() == qMetaTypeId<QDBusObjectPath>())
        return p.value<QDBusObjectPath>().path();
    // A value that is not an object path falls back to its string form; an absent property gives
    // an empty path, which matches no drive.
    return p.toString();
}

QStringList ObjectPathsOf(const QVariant& v) {
    const QVariant p = Plain(v);
    QStringList out;
    // An array of object paths may still be marshalled or already demarshalled into a list. Any
    // other type gives an empty list.
    if (p.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = p.value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusObjectPath path;
            arg >> path;
            out << path.path();
        }
        arg.endArray();
    } else if (p.userType() == qMetaTypeId<QList<QDBusObjectPath>>()) {
        for (const QDBusObjectPath& path : p.value<QList<QDBusObjectPath>>())
            out << path.path();
    }
    return out;
}

// `ay` with its closing zero.
QString BytesText(const QVariant& v) {
    QByteArray bytes = Plain(v).toByteArray();
    // For example, the bytes "/dev/sr0" followed by a zero give "/dev/sr0". The text is decoded
    // with the local 8-bit encoding.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

} // namespace

UDisksDrives::UDisksDrives(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus no signal is connected, no listing is asked for, and the cache stays
    // empty.
    if (!bus.isConnected())
        return;
    bus.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                SLOT(interfacesAdded(QDBusMessage)));
    bus.connect(kService, kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                SLOT(interfacesRemoved(QDBusMessage)));
    // Any object of the service: drives and blocks change their properties, jobs end.
    bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QDBusMessage)));
    bus.connect(kService, QString(), kJob, QStringLiteral("Completed"), this,
                SLOT(jobCompleted(QDBusMessage)));
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kRoot, kObjectManager, QStringLiteral("GetManagedObjects"));
    // managedObjects deletes the watcher when the reply arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &UDisksDrives::managedObjects);
}

UDisksDrives::~UDisksDrives() = default;

void UDisksDrives::managedObjects(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    // An error or empty reply leaves the cache as it is, and changed is not called from here.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    // a{oa{sa{sv}}}
    const auto arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        arg.beginMapEntry();
        arg >> path;
        const Interfaces interfaces = ReadInterfaces(arg);
        arg.endMapEntry();
        // Each object goes through addInterfaces, the same path that InterfacesAdded uses.
        addInterfaces(path.path(), interfaces);
    }
    arg.endMap();
    // m_known records that the initial listing has been read.
    m_known = true;
    if (changed)
        changed();
}

void UDisksDrives::addInterfaces(const QString& path, const Interfaces& interfaces) {
    if (auto it = interfaces.find(kBlock); it != interfaces.end()) {
        const QVariantMap& p = it->second;
        Block b;
        // DeviceNumber packs major and minor into one number, split here with major() and minor().
        const auto number = static_cast<dev_t>(Plain(p.value(QStringLiteral("DeviceNumber"))).toULongLong());
        b.major = ::major(number);
        b.minor = ::minor(number);
        b.device = BytesText(p.value(QStringLiteral("Device")));
        b.drive = ObjectPathOf(p.value(QStringLiteral("Drive")));
        b.label = Plain(p.value(QStringLiteral("IdLabel"))).toString();
        b.ignore = Plain(p.value(QStringLiteral("HintIgnore"))).toBool();
        // Assignment replaces any earlier record for the same path, so a repeated announcement
        // refreshes it.
        m_blocks[path] = b;
    }
    if (auto it = interfaces.find(kDrive); it != interfaces.end()) {
        const QVariantMap& p = it->second;
        DriveInfo d;
        d.optical = Plain(p.value(QStringLiteral("Optical"))).toBool();
        d.mediaRemovable = Plain(p.value(QStringLiteral("MediaRemovable"))).toBool();
        d.removable = Plain(p.value(QStringLiteral("Removable"))).toBool();
        d.mediaAvailable = Plain(p.value(QStringLiteral("MediaAvailable"))).toBool();
        m_drives[path] = d;
    }
    if (auto it = interfaces.find(kJob); it != interfaces.end()) {
        const QVariantMap& p = it->second;
        // Only unmount jobs are kept, with the block objects they act on, so jobCompleted can name
        // the devices of a failure.
        if (Plain(p.value(QStringLiteral("Operation"))).toString() == QLatin1String("filesystem-unmount"))
            m_unmountJobs[path] = ObjectPathsOf(p.value(QStringLiteral("Objects")));
    }
}

void UDisksDrives::interfacesAdded(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2)
        return;
    const QString path = args[0].value<QDBusObjectPath>().path();
    const Interfaces interfaces = ReadInterfaces(args[1].value<QDBusArgument>());
    addInterfaces(path, interfaces);
    // A job alone does not count as a change of devices.
    if ((interfaces.count(kBlock) != 0 || interfaces.count(kDrive) != 0) && changed)
        changed();
}

void UDisksDrives::interfacesRemoved(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2)
        return;
    const QString path = args[0].value<QDBusObjectPath>().path();
    const QStringList names = args[1].toStringList();
    bool device = false;
    // device becomes true only when a record was actually erased, so removing an unknown object
    // stays silent.
    if (names.contains(kBlock))
        device = m_blocks.erase(path) != 0 || device;
    if (names.contains(kDrive))
        device = m_drives.erase(path) != 0 || device;
    // A job's removal never calls changed.
    if (names.contains(kJob))
        m_unmountJobs.erase(path);
    if (device && changed)
        changed();
}

void UDisksDrives::propertiesChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2)
        return;
    const QString interface = args[0].toString();
    const auto props = qdbus_cast<QVariantMap>(args[1]);
    const QString path = message.path();
    if (interface == kDrive) {
        auto it = m_drives.find(path);
        // Drives not yet in the cache, such as those announced before the initial listing, are
        // ignored.
        if (it == m_drives.end())
            return;
        DriveInfo& d = it->second;
        // The old media state is kept to spot a transition.
        const bool hadMedia = d.mediaAvailable;
        if (props.contains(QStringLiteral("MediaAvailable")))
            d.mediaAvailable = Plain(props.value(QStringLiteral("MediaAvailable"))).toBool();
        if (props.contains(QStringLiteral("Optical")))
            d.optical = Plain(props.value(QStringLiteral("Optical"))).toBool();
        if (props.contains(QStringLiteral("MediaRemovable")))
            d.mediaRemovable = Plain(props.value(QStringLiteral("MediaRemovable"))).toBool();
        if (props.contains(QStringLiteral("Removable")))
            d.removable = Plain(props.value(QStringLiteral("Removable"))).toBool();
        // A disc without a file system (an audio CD) is never mounted: its arrival and its going are the
        // drive's.
        const auto& told = d.mediaAvailable ? mediaArrived : mediaRemoved;
        // Only a real change on an optical drive is reported. For example, MediaAvailable going
        // from false to true calls mediaArrived with the device of the first block found whose
        // Drive is this path and that has a device node.
        if (d.optical && hadMedia != d.mediaAvailable && told) {
            for (const auto& [blockPath, b] : m_blocks)
                if (b.drive == path && !b.device.isEmpty()) {
                    told(b.device);
                    break;
                }
        }
    } else if (interface == kBlock) {
        auto it = m_blocks.find(path);
        if (it == m_blocks.end())
            return;
        // Only the label and the ignore hint of a block are refreshed; its device number and drive
        // path keep their first values.
        if (props.contains(QStringLiteral("IdLabel")))
            it->second.label = Plain(props.value(QStringLiteral("IdLabel"))).toString();
        if (props.contains(QStringLiteral("HintIgnore")))
            it->second.ignore = Plain(props.value(QStringLiteral("HintIgnore"))).toBool();
    }
}

void UDisksDrives::jobCompleted(const QDBusMessage& message) {
    auto job = m_unmountJobs.find(message.path());
    if (job == m_unmountJobs.end())
        return;
    // The object list is copied before the entry is erased.
    const QStringList objects = job->second;
    m_unmountJobs.erase(job);
    const QList<QVariant> args = message.arguments();
    // Completed carries a success flag and a message. A successful job, a short message or an
    // unset callback ends here, with the job already forgotten.
    if (args.size() < 2 || args[0].toBool() || !unmountFailed)
        return;
    for (const QString& object : objects) {
        unsigned major = 0;
        unsigned minor = 0;
        // Block objects the cache no longer holds are skipped.
        if (deviceOf(object, major, minor))
            unmountFailed(major, minor, args[1].toString());
    }
}

const UDisksDrives::Block* UDisksDrives::blockOf(unsigned major, unsigned minor) const {
    // A linear search over every block; the first one with this device number is returned.
    for (const auto& [path, b] : m_blocks)
        if (b.major == major && b.minor == minor)
            return &b;
    return nullptr;
}

int UDisksDrives::kind(unsigned major, unsigned minor) const {
    const Block* b = blockOf(major, minor);
    // -1 means UDisks does not know the device, which differs from 0, a known device that is no
    // such drive.
    if (b == nullptr)
        return -1;
    if (b->ignore)
        return 0;
    auto it = m_drives.find(b->drive);
    if (it == m_drives.end())
        return 0;
    const DriveInfo& d = it->second;
    // The same codes as ClassifyBlockDevice. For example, Optical false and MediaRemovable true
    // give 2.
    return d.optical ? 5 : d.mediaRemovable ? 2 : d.removable ? 3 : 0;
}

QString UDisksDrives::label(unsigned major, unsigned minor) const {
    const Block* b = blockOf(major, minor);
    // An unknown device gives an empty label.
    return b != nullptr ? b->label : QString();
}

std::vector<OpticalDevice> UDisksDrives::opticalDrives() const {
    std::vector<OpticalDevice> out;
    for (const auto& [path, b] : m_blocks) {
        // A block whose drive is unknown or not optical is passed over. A device name already
        // listed is not added twice.
        auto it = m_drives.find(b.drive);
        // The drive's own device, not a partition of its disc.
        if (it != m_drives.end() && it->second.optical && !b.ignore &&
            std::none_of(out.begin(), out.end(),
                         [&b](const OpticalDevice& o) { return o.device == b.device; }) &&
            b.device.startsWith(QLatin1String("/dev/sr")))
            out.push_back({b.major, b.minor, b.device});
    }
    return out;
}

bool UDisksDrives::deviceOf(const QString& blockObject, unsigned& major, unsigned& minor) const {
    // When the object is unknown, major and minor are left untouched and false is returned.
    auto it = m_blocks.find(blockObject);
    if (it == m_blocks.end())
        return false;
    major = it->second.major;
    minor = it->second.minor;
    return true;
}

} // namespace tarnel
