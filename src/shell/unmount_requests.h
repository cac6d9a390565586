#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDBusMessage;

namespace tarnel {

// The desktop's announcements that it is about to unmount a drive: GIO's volume monitor ("mount-pre-unmount",
// sent by the file managers of GTK desktops before they unmount) and KDE's device notifier
// (org.kde.Solid.Device teardownRequested / teardownDone on the session bus). There is no way to answer: the
// player lets go of the drive, and the unmount then succeeds, or it keeps its files open and the kernel
// refuses the unmount as busy.
class UnmountRequests final : public QObject {
    Q_OBJECT
public:
    // Listens only where the user's session bus is there (without it the desktop sends nothing).
    explicit UnmountRequests(QObject* parent = nullptr);
    ~UnmountRequests() override;

    // About to unmount the mount point (GIO) ...
    std::function<void(const QString& mountPoint)> mountPreUnmount;
    // ... or the block device named by its UDisks2 object (Solid).
    std::function<void(const QString& blockObject)> devicePreUnmount;
    // The desktop's unmount of the block device failed.
    std::function<void(const QString& blockObject, const QString& message)> deviceUnmountFailed;

    // The UDisks2 object a Solid device path names: /org/kde/solid/Device_ + the object path percent-encoded
    // with '_' for '%'. Empty for other paths.
    static QString SolidBlockObject(const QString& solidPath);

private slots:
    void teardownRequested(const QDBusMessage& message);
    void teardownDone(const QDBusMessage& message);

private:
    struct Gio;
    std::unique_ptr<Gio> m_gio;
};

} // namespace tarnel
