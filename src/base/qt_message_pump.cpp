#include "base/qt_message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tarnel {

QtMessagePump::QtMessagePump(QObject* parent) : QObject(parent) {}

void QtMessagePump::postWork(WorkItem item) {
    m_queue.push_back(std::move(item));
    scheduleDrain();
}

void QtMessagePump::scheduleDrain() {
    if (m_drainScheduled || m_queue.empty())
        return;
    m_drainScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_drainScheduled = false;
        drain();
    });
}

void QtMessagePump::drain() {
    // Inside a pump the items stay queued; the pump reschedules when it returns to depth 0.
    if (m_depth > 0 || m_queue.empty())
        return;
    WorkItem item = std::move(m_queue.front());
    m_queue.pop_front();
    item();
    // One item per turn, so input and painting interleave between work items.
    scheduleDrain();
}

void QtMessagePump::pumpMessages() {
    ++m_depth;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --m_depth;
    if (m_depth == 0) {
        m_drainScheduled = false;
        scheduleDrain();
    }
}

void QtMessagePump::pumpMessagesFor(int ms) {
    ++m_depth;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    --m_depth;
    if (m_depth == 0) {
        m_drainScheduled = false;
        scheduleDrain();
    }
}

void QtMessagePump::quitLoop() {
    QCoreApplication::exit(0);
}

void QtMessagePump::sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace tarnel
