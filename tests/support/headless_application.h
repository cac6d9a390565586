#pragma once

// An Application with no screen, no event loop and a clock that moves only by a fixed step per reading: for
// benchmarks and fuzzers, which need the real operations but nothing to look at.

#include "app/application.h"

#include <cstdint>

namespace tarnel::test {

class SteppingClock final : public Clock {
public:
    explicit SteppingClock(std::int64_t step) : m_step(step) {}
    std::int64_t steadyMs() const override { return m_now += m_step; }
    QDateTime localNow() const override { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); }

private:
    std::int64_t m_step;
    mutable std::int64_t m_now = 1000;
};

class IdlePump final : public MessagePump {
public:
    void postWork(WorkItem) override {}
    void pumpMessages() override {}
    void pumpMessagesFor(int) override {}
    void sleepMs(int) override {}
    int pendingWork() const override { return 0; }
    void quitLoop() override {}
};

class NoScreen final : public WindowPort, public DisplayPort, public DialogPort {
public:
    bool createWindows() override { return true; }
    bool windowsExist() const override { return true; }
    void showMainWindow(ShowState) override {}
    bool isMinimised() const override { return false; }
    void minimiseMainWindow() override {}
    void setMainWindowEnabled(bool) override {}
    void destroyWindows() override {}
    void setCaption(const QString&) override {}
    void setPlayerState(PlayerState) override {}
    void setStatusText(const QString&) override {}
    int messageBox(const QString&, const QString&, MessageIcon, MessageButtons) override { return kAnswerOk; }
};

// The playlist is sized for `capacity` rows with a fixed shuffle seed, so runs repeat.
struct HeadlessApplication {
    explicit HeadlessApplication(std::int64_t capacity, std::int64_t clockStep = 0) : clock(clockStep) {
        app.playlist.setCapacity(capacity, 1);
    }

    SteppingClock clock;
    IdlePump pump;
    NoScreen screen;
    Application app{clock, pump, Ports{screen, screen, screen}, [](const QString&) {}};
};

} // namespace tarnel::test
