/*
 * Tracks whether this process's logind session is the active one, without ever waiting on the bus.
 * The constructor asks the manager asynchronously for the session of this process id. follow()
 * then stores its path, subscribes to that object's PropertiesChanged signal and fetches Active
 * once. From then on propertiesChanged keeps m_active current, and active() only reads the cached
 * flag.
 */
#include "shell/logind_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <unistd.h>

namespace tarnel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A hung service must never hold up the player.
constexpr int kCallTimeoutMs = 2000;

} // namespace

LogindSession::LogindSession(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("GetSessionByPID"));
    // GetSessionByPID takes the process id as a 32-bit unsigned integer.
    call << static_cast<quint32>(::getpid());
    // The watcher is parented to this object, and the lambda releases it with deleteLater once the
    // reply is in.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // On an error the path stays empty and m_active keeps its initial true, so the session
        // still counts as active.
        if (!reply.isError())
            follow(reply.value().path());
    });
}

void LogindSession::follow(const QString& path) {
    m_path = path;
    QDBusConnection bus = QDBusConnection::systemBus();
    // The signal is connected before the Get is sent, so changes made from this point on are
    // followed.
    bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("Get"));
    get << kSessionInterface << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            m_active = reply.value().variant().toBool();
    });
}

void LogindSession::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList&) {
    // Changes to other interfaces, or to other properties of this one, leave the flag alone; the
    // invalidated list is not read.
    if (interface == kSessionInterface && changed.contains(QStringLiteral("Active")))
        m_active = changed.value(QStringLiteral("Active")).toBool();
}

} // namespace tarnel
