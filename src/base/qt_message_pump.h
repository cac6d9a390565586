#pragma once

#include "base/message_pump.h"

#include <QObject>
#include <deque>

namespace tarnel {

// The event-loop implementation: deferred work runs one item per main-loop turn, never inside a pump.
class QtMessagePump final : public QObject, public MessagePump {
    Q_OBJECT
public:
    explicit QtMessagePump(QObject* parent = nullptr);

    void postWork(WorkItem item) override;
    void pumpMessages() override;
    void pumpMessagesFor(int ms) override;
    void sleepMs(int ms) override;
    int pendingWork() const override { return static_cast<int>(m_queue.size()); }
    void quitLoop() override;

private:
    void scheduleDrain();
    void drain();

    std::deque<WorkItem> m_queue;
    int m_depth = 0;
    bool m_drainScheduled = false;
};

} // namespace tarnel
