/*
 * Ties the player to logind on the system bus. It holds a delay inhibitor for sleep and shutdown
 * and listens for PrepareForSleep and PrepareForShutdown; it closes the sound or runs the
 * session-end callback while the lock keeps the machine waiting, then lets the lock go. perform
 * turns a PowerAction into a logind call or a DPMS monitor power-off, and sessionDialog asks the
 * first running session manager for its shut-down dialog. A connected instance registers itself as
 * app.power.system.
 */
#include "shell/logind_power.h"

#include "app/application.h"
#include "sound/sound_operations.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <cstdlib>
#include <memory>
#include <xcb/dpms.h>
#include <xcb/xcb.h>

namespace tarnel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
// A hung service must never hold up the player.
constexpr int kCallTimeoutMs = 2000;

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// The monitors to their power-saving state through DPMS, where the X server has it.
bool MonitorsOff() {
    // xcb_connect with a null name uses DISPLAY, so without that variable there is no X server to
    // ask.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    std::unique_ptr<xcb_connection_t, XcbDisconnect> c(xcb_connect(nullptr, nullptr));
    // xcb_connect returns a connection object even when it fails, and the handle still disconnects
    // it; a failure shows only through this check.
    if (xcb_connection_has_error(c.get()))
        return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.get(), &xcb_dpms_id);
    if (ext == nullptr || !ext->present)
        return false;
    xcb_dpms_enable(c.get());
    // The checked request lets xcb_request_check wait for the server's answer; a null error means
    // the monitors were switched off.
    xcb_void_cookie_t cookie = xcb_dpms_force_level_checked(c.get(), XCB_DPMS_DPMS_MODE_OFF);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(c.get(), cookie),
                                                                     &std::free);
    return error == nullptr;
}

// Calls a method without waiting for it; a failure is logged.
void CallLogged(Application& app, const QDBusConnection& bus, const QDBusMessage& call, const QString& what,
                QObject* context) {
    // The watcher is parented to context, so it goes away with context if no reply comes; the
    // lambda holds app by reference, so app must outlive context.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [&app, what](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError())
                             app.log(QStringLiteral("  %1 failed: %2").arg(what, w->error().message()));
                     });
}

struct SessionManagerCall {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// The desktops' own shut-down dialogs, in the order they are tried.
constexpr SessionManagerCall kSessionManagers[] = {
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Shutdown"},
    {"org.kde.LogoutPrompt", "/LogoutPrompt", "org.kde.LogoutPrompt", "promptShutDown"},
    {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager", "Logout"},
};

} // namespace

LogindPower::LogindPower(Application& app, std::function<void()> sessionEnd, QObject* parent)
    : QObject(parent), m_app(app), m_sessionEnd(std::move(sessionEnd)) {
    QDBusConnection bus = QDBusConnection::systemBus();
    // Without a system bus, the object stays unconnected: no signals, no lock, no registration as
    // app.power.system, and perform only logs.
    if (!bus.isConnected()) {
        app.log(QStringLiteral("  logind: no system bus"));
        return;
    }
    m_connected = true;
    bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
    bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForShutdown"), this,
                SLOT(prepareForShutdown(bool)));
    // The lock is requested asynchronously; until the reply arrives, a sleep or shutdown is not
    // delayed.
    takeLock();
    app.power.system = this;
}

LogindPower::~LogindPower() {
    // Cleared only while it still points here, so another instance's registration is left alone.
    if (m_app.power.system == this)
        m_app.power.system = nullptr;
}

void LogindPower::takeLock() {
    // Returns early while a lock is held, so resuming never stacks a second inhibitor.
    if (!m_connected || m_lock.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    // In delay mode, logind only holds the sleep or shutdown back until the descriptor is closed
    // or its delay limit runs out.
    call << QStringLiteral("sleep:shutdown") << QStringLiteral("Tarnel")
         << QStringLiteral("Save settings and fade out") << QStringLiteral("delay");
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError())
            m_app.log(QStringLiteral("  logind: no delay lock: %1").arg(reply.error().message()));
        else
            m_lock = reply.value();
    });
}

void LogindPower::prepareForSleep(bool start) {
    if (start) {
        // Fade out and close the output while the lock still holds the machine awake, then let it sleep.
        CloseForStandby(m_app);
        // Assigning an empty descriptor closes the held one, which tells logind this process is
        // ready.
        m_lock = QDBusUnixFileDescriptor();
    } else {
        // The lock was given up before sleeping, so it is taken again for the next sleep.
        ReopenAfterStandby(m_app);
        takeLock();
    }
}

void LogindPower::prepareForShutdown(bool start) {
    if (!start)
        return;
    m_app.log(QStringLiteral("Session end: PrepareForShutdown"));
    // The session-end callback runs before the lock is dropped, so it finishes while the shutdown
    // still waits.
    if (m_sessionEnd)
        m_sessionEnd();
    m_lock = QDBusUnixFileDescriptor();
}

void LogindPower::perform(PowerAction action) {
    const char* method = nullptr;
    switch (action) {
    case PowerAction::ShutDown:
        method = "PowerOff";
        break;
    case PowerAction::Hibernate:
        method = "Hibernate";
        break;
    case PowerAction::StandBy:
        method = "Suspend";
        break;
    case PowerAction::MonitorsOff:
        // Monitors off goes straight to the X server, never to logind, so it works even without a
        // system bus.
        if (!MonitorsOff())
            m_app.log(QStringLiteral("  monitor power-off not supported"));
        return;
    case PowerAction::None:
        return;
    }
    if (!m_connected) {
        m_app.log(QStringLiteral("  %1: no logind").arg(QLatin1String(method)));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QLatin1String(method));
    // Interactive: a polkit agent may ask the user for the right to do it.
    call << true;
    CallLogged(m_app, QDBusConnection::systemBus(), call, QLatin1String(method), this);
}

void LogindPower::sessionDialog() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_app.log(QStringLiteral("  no session manager"));
        return;
    }
    QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // ListNames gives the names present on the session bus now; an error counts as none, and the
    // loop stops at the first session manager found, in table order.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(list, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        const QStringList names = reply.isError() ? QStringList() : reply.value();
        for (const SessionManagerCall& m : kSessionManagers) {
            if (!names.contains(QLatin1String(m.service)))
                continue;
            QDBusMessage call =
                QDBusMessage::createMethodCall(QLatin1String(m.service), QLatin1String(m.path),
                                               QLatin1String(m.interface), QLatin1String(m.method));
            // Only the method named Logout takes arguments; the others are called without any.
            if (QLatin1String(m.method) == QLatin1String("Logout"))
                call << true << true; // show the dialog, allow saving
            CallLogged(m_app, QDBusConnection::sessionBus(), call, QLatin1String(m.method), this);
            return;
        }
        m_app.log(QStringLiteral("  no session manager"));
    });
}

} // namespace tarnel
