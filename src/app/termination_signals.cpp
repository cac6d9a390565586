/*
 * Delivers SIGTERM, SIGINT and SIGHUP as reads from a signalfd that a QSocketNotifier watches, so
 * the callback runs from the event loop with each signal's number. The signals must already be
 * blocked in every thread, or their default action ends the process before the descriptor sees
 * them.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>

namespace tarnel {

namespace {

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void TerminationSignals::blockInThisThread() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    const sigset_t set = TerminationSet();
    m_fd.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_fd.valid())
        return;
    m_notifier = new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
}

void TerminationSignals::readSignals() {
    signalfd_siginfo info{};
    // The descriptor is non-blocking, so this loop drains every queued signal and stops when read
    // returns less than one full record.
    while (::read(m_fd.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (m_onSignal)
            m_onSignal(static_cast<int>(info.ssi_signo));
    }
}

} // namespace tarnel
