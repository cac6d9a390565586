/*
 * Turns the desktop's pre-unmount announcements into the callbacks of UnmountRequests. GIO's
 * "mount-pre-unmount" reaches mountPreUnmount with the mount's root path. Solid's
 * teardownRequested and teardownDone reach devicePreUnmount and deviceUnmountFailed with the
 * UDisks2 object decoded from the sender's object path. Both listeners are set up only when a
 * session bus is reachable; otherwise no callback is ever called.
 */
#include "shell/unmount_requests.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
// Qt's `signals` keyword is a field name in GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tarnel {

namespace {

const QString kSolidDevice = QStringLiteral("org.kde.Solid.Device");
const QString kSolidPrefix = QStringLiteral("/org/kde/solid/Device_");

} // namespace

// GIO's volume monitor: its signals arrive through the GLib main context, which Qt's event loop runs.
struct UnmountRequests::Gio {
    GVolumeMonitor* monitor = nullptr;
    gulong handler = 0;

    // GIO passes the UnmountRequests given to g_signal_connect as data. A mount whose root has no
    // local path is passed over. The caller owns the path and the root reference, so both are
    // freed here.
    static void preUnmount(GVolumeMonitor*, GMount* mount, gpointer data) {
        auto* self = static_cast<UnmountRequests*>(data);
        GFile* root = g_mount_get_root(mount);
        if (root == nullptr)
            return;
        char* path = g_file_get_path(root);
        if (path != nullptr && self->mountPreUnmount)
            self->mountPreUnmount(QString::fromLocal8Bit(path));
        g_free(path);
        g_object_unref(root);
    }

    explicit Gio(UnmountRequests* owner) : monitor(g_volume_monitor_get()) {
        handler = g_signal_connect(monitor, "mount-pre-unmount", G_CALLBACK(&Gio::preUnmount), owner);
    }
    ~Gio() {
        // Disconnecting before the unref keeps GIO from calling preUnmount with an owner that is
        // being destroyed.
        g_signal_handler_disconnect(monitor, handler);
        g_object_unref(monitor);
    }
    Gio(const Gio&) = delete;
    Gio& operator=(const Gio&) = delete;
};

UnmountRequests::UnmountRequests(QObject* parent) : QObject(parent) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Every device object of whoever sends them.
    bus.connect(QString(), QString(), kSolidDevice, QStringLiteral("teardownRequested"), this,
                SLOT(teardownRequested(QDBusMessage)));
    bus.connect(QString(), QString(), kSolidDevice, QStringLiteral("teardownDone"), this,
                SLOT(teardownDone(QDBusMessage)));
    m_gio = std::make_unique<Gio>(this);
}

UnmountRequests::~UnmountRequests() = default;

QString UnmountRequests::SolidBlockObject(const QString& solidPath) {
    if (!solidPath.startsWith(kSolidPrefix))
        return {};
    const QByteArray encoded = solidPath.mid(kSolidPrefix.size()).toLatin1();
    // '_' stands for '%', so the suffix "_2Forg_2Ffreedesktop_2FUDisks2_2Fblock_5Fdevices_2Fsdb1"
    // decodes to "/org/freedesktop/UDisks2/block_devices/sdb1".
    const QString udi = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded, '_'));
    return udi.startsWith(QLatin1String("/org/freedesktop/UDisks2/")) ? udi : QString();
}

void UnmountRequests::teardownRequested(const QDBusMessage& message) {
    const QString block = SolidBlockObject(message.path());
    if (!block.isEmpty() && devicePreUnmount)
        devicePreUnmount(block);
}

void UnmountRequests::teardownDone(const QDBusMessage& message) {
    const QString block = SolidBlockObject(message.path());
    const QList<QVariant> args = message.arguments();
    // teardownDone(int error, variant errorData, string udi): 0 is success.
    if (block.isEmpty() || args.isEmpty() || args[0].toInt() == 0 || !deviceUnmountFailed)
        return;
    QString text;
    // The error data may come wrapped in a D-Bus variant and is unwrapped before its text is
    // taken. Without a second argument the message stays empty.
    if (args.size() > 1)
        text = args[1].userType() == qMetaTypeId<QDBusVariant>()
                   ? args[1].value<QDBusVariant>().variant().toString()
                   : args[1].toString();
    deviceUnmountFailed(block, text);
}

} // namespace tarnel
