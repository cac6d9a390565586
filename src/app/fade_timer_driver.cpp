#include "app/fade_timer_driver.h"

#include "app/application.h"
#include "app/tick_timer.h"
#include "player/fade_timer.h"

#include <QAbstractEventDispatcher>

namespace tarnel {

namespace {

constexpr int kStepMs = 100;

} // namespace

FadeTimerDriver::FadeTimerDriver(Application& app, TickTimer* tick) : m_app(app), m_tick(tick) {
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_waiting = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                     [this] { beforeWaiting(); });
    beforeWaiting();
}

FadeTimerDriver::~FadeTimerDriver() {
    QObject::disconnect(m_waiting);
}

void FadeTimerDriver::beforeWaiting() {
    // A step that waits for a song pumps messages: it sees what changed when it returns.
    if (m_stepping || m_app.shell.quit)
        return;
    if (m_timer.isActive() && m_timer.interval() == kStepMs)
        return; // the next step, at most 100 ms away, catches up with the displays
    if (DisplaysBehind(m_app))
        m_timer.start(0);
    else if (FadeTimerBusy(m_app) && !m_timer.isActive())
        m_timer.start(kStepMs);
}

void FadeTimerDriver::step() {
    if (m_stepping)
        return;
    if (m_app.shell.quit) {
        m_timer.stop();
        return;
    }
    m_stepping = true;
    FadeTimerStep(m_app);
    m_stepping = false;
    if (!FadeTimerBusy(m_app)) {
        m_timer.stop();
        return;
    }
    if (m_timer.interval() != kStepMs)
        m_timer.start(kStepMs);
    // A tick due before the next step runs now, in this wake-up; the following ones then fall on every tenth
    // step.
    if (m_tick != nullptr) {
        const int ms = m_tick->msUntilNext();
        if (ms >= 0 && ms < kStepMs)
            m_tick->runInThisTurn();
    }
}

} // namespace tarnel
