/*
 * Maps a priority setting to a nice value and applies it to every thread of the process. Thread
 * ids come from /proc/self/task. setpriority is tried on each thread directly; only when raising
 * fails for lack of rights are the same threads handed to rtkit over the system bus.
 */
#include "shell/process_priority.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace tarnel {

namespace {

constexpr int kCallTimeoutMs = 2000;

// Each numeric entry under /proc/self/task is one thread id of this process.
QList<qint64> ThreadIds() {
    QList<qint64> ids;
    for (const QString& name :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 id = name.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    // When the directory cannot be listed, the process id alone stands for the process.
    if (ids.isEmpty())
        ids.append(::getpid());
    return ids;
}

// rtkit raises a thread's priority for programs that may not do it themselves (down to nice -15).
bool RtkitRaise(const QList<qint64>& threads, int nice) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // Each thread needs its own call, and the first call that fails or times out ends the attempt
    // with false.
    for (const qint64 tid : threads) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("/org/freedesktop/RealtimeKit1"),
            QStringLiteral("org.freedesktop.RealtimeKit1"), QStringLiteral("MakeThreadHighPriority"));
        call << static_cast<quint64>(tid) << static_cast<qint32>(nice);
        // This call blocks for up to kCallTimeoutMs per thread.
        if (bus.call(call, QDBus::Block, kCallTimeoutMs).type() != QDBusMessage::ReplyMessage)
            return false;
    }
    return true;
}

} // namespace

int NiceForPriority(int priority) {
    static constexpr std::array<int, 6> kNice = {19, 10, 0, -5, -10, -15};
    // Out-of-range settings are clamped before the lookup. For example, 5 becomes 3, index 5, nice
    // -15, and -7 becomes -2, index 0, nice 19.
    return kNice[static_cast<std::size_t>(std::clamp(priority, -2, 3) + 2)];
}

QString SetProcessNice(int nice) {
    const QList<qint64> threads = ThreadIds();
    int error = 0;
    for (const qint64 tid : threads) {
        // ESRCH means the thread exited after it was listed, so it is not treated as a failure.
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && errno != ESRCH) {
            error = errno;
            break;
        }
    }
    if (error == 0)
        return {};
    // Only a refused raise (nice below 0) is retried through rtkit. A refused lowering, or any
    // other error, is reported at once.
    if ((error == EACCES || error == EPERM) && nice < 0 && RtkitRaise(threads, nice))
        return {};
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace tarnel
