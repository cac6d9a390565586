#pragma once

#include "base/unique_fd.h"

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace tarnel {

// SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C) arrive as ordinary events on the main thread, so the
// orderly shut-down runs instead of a hard exit.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    // Must run first in main(), before any thread exists, so that every thread inherits the blocked mask
    // and the signals can only be read from the descriptor.
    static void blockInThisThread();

    TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    bool active() const { return m_fd.valid(); }

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    UniqueFd m_fd;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tarnel
