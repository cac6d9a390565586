#pragma once

#include "shell/power_state.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <functional>

namespace tarnel {

class Application;

// The power side of logind on the system bus: power off, hibernate and suspend; a delay lock that holds a
// suspend or a system shut-down until the player has faded out; the sound system closed before the machine
// sleeps and opened again after it woke. Monitors go off through the X server's display power control and the
// shell's shut-down dialog comes from the desktop's session manager. Nothing here ever blocks on a service.
class LogindPower final : public QObject, public PowerSystemPort {
    Q_OBJECT
public:
    // `sessionEnd` runs when the system is about to shut down; the lock is let go once it has returned.
    LogindPower(Application& app, std::function<void()> sessionEnd, QObject* parent = nullptr);
    ~LogindPower() override;

    void perform(PowerAction action) override;
    void sessionDialog() override;
    bool holdsLock() const { return m_lock.isValid(); }

private slots:
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);

private:
    void takeLock();

    Application& m_app;
    std::function<void()> m_sessionEnd;
    QDBusUnixFileDescriptor m_lock;
    bool m_connected = false;
};

} // namespace tarnel
