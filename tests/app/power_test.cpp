/*
 * Exercises the power requests: RequestPowerCode turns a code into a countdown with a caption,
 * then into one action on the system port, or, for shutting down, into the player's quit sequence.
 * Two fakes stand in for the ports: RecordingPowerSystem appends each request to a shared list,
 * and ScriptedCountdown plays the dialog's timer by advancing the fake clock and calling
 * PowerCountdownStep until closeCountdown is called. SetUp must wire both ports into app.power
 * before any request. An undeferred request has run its countdown and action by the time
 * RequestPowerCode returns.
 */
#include "app/application.h"
#include "app/power.h"
#include "app/tick.h"
#include "support/fakes.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// The system's side: what was asked of it, in order.
class RecordingPowerSystem final : public PowerSystemPort {
public:
    explicit RecordingPowerSystem(QStringList& events) : m_events(events) {}
    // Records the action as its integer value, so the tests compare against text such as perform
    // 3.
    void perform(PowerAction action) override {
        m_events.append(QStringLiteral("perform %1").arg(int(action)));
    }
    void sessionDialog() override { m_events.append("session dialog"); }

private:
    QStringList& m_events;
};

// The countdown dialog: while it is "open" the fake clock runs in 200 ms steps as the dialog's timer would,
// until the countdown closes it or the script cancels it at `cancelAtMs`.
class ScriptedCountdown final : public PowerScreenPort {
public:
    ScriptedCountdown(Application& app, test::FakeClock& clock) : m_app(app), m_clock(clock) {}
    void runCountdown(const QString& caption) override {
        captions.append(caption);
        closed = false;
        // The 60000 ms cap bounds the loop at 300 steps if the countdown never closes. A cancel
        // returns before the clock moves, as if the user closed the dialog; requestAgainAtMs sends
        // a shutdown request (code 2) while this countdown is still open.
        for (int ms = 0; !closed && ms < 60000; ms += 200) {
            if (ms == cancelAtMs)
                return;
            if (ms == requestAgainAtMs)
                RequestPowerCode(m_app, 2);
            m_clock.advance(200);
            PowerCountdownStep(m_app);
        }
    }
    void setCountdownProgress(int percent) override { lastPercent = percent; }
    void closeCountdown() override { closed = true; }

    QStringList captions;
    int lastPercent = -1;
    int cancelAtMs = -1;
    int requestAgainAtMs = -1;
    bool closed = false;

private:
    Application& m_app;
    test::FakeClock& m_clock;
};

class PowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.strings.load(Language::English);
        app.power.system = &system;
        app.power.screen = &countdown;
    }
    // Keeps each debug line from its third space-separated field on, dropping the leading fields
    // so the tests compare message text only.
    QStringList logged() const {
        QStringList texts;
        for (const QString& l : fake.debugLines)
            texts.append(l.section(u' ', 2));
        return texts;
    }

    test::FakeShell fake;
    Application app{fake.clock, fake.pump, fake.ports(), fake.sink()};
    QStringList events;
    RecordingPowerSystem system{events};
    ScriptedCountdown countdown{app, fake.clock};
};

TEST_F(PowerTest, EachRequestCountsDownThenActs) {
    struct Case {
        int code;
        const char* caption;
        const char* performed;
    };
    const Case cases[] = {
        {4, "Hibernating computer...", "perform 2"},
        {5, "Switching computer to standby...", "perform 3"},
        {6, "Turning off monitor(s)...", "perform 4"},
    };
    for (const Case& c : cases) {
        // Events and captions are cleared per case because the fixture is shared across the loop;
        // each code must show exactly one caption, end at 100 percent, perform one action, close
        // the countdown and leave the program running.
        events.clear();
        countdown.captions.clear();
        RequestPowerCode(app, c.code);
        EXPECT_EQ(countdown.captions, QStringList{c.caption});
        EXPECT_EQ(countdown.lastPercent, 100);
        EXPECT_EQ(events, QStringList{c.performed});
        EXPECT_FALSE(app.power.countdownOpen);
        EXPECT_FALSE(app.shell.quit);
    }
}

TEST_F(PowerTest, ShutDownRunsThePlayersEndFirstThenPowersOff) {
    RequestPowerCode(app, 2);
    EXPECT_TRUE(app.shell.quit);
    EXPECT_EQ(events, QStringList{"perform 1"});
    // Shutting down sets quit and powers off, and the log must show unloading, then the shutdown
    // signal, then the end of unloading, in that order.
    const QStringList log = logged();
    const auto unloading = log.indexOf("Unloading player, preparing to shut down");
    const auto sending = log.indexOf("Sending ShutDown signal");
    ASSERT_GE(unloading, 0);
    EXPECT_GT(sending, unloading);
    EXPECT_GT(log.indexOf("Unloading main form finished, should now terminate (Quitting finished)"), sending);
}

TEST_F(PowerTest, CancelChoosesNothingAndALaterRequestCountsDownAgain) {
    // The script cancels 20 seconds in: no action is performed and nothing stays pending, so the
    // next request runs a fresh countdown and only its own action.
    countdown.cancelAtMs = 20000;
    RequestPowerCode(app, 2);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(app.shell.quit);
    EXPECT_EQ(app.power.pending, PowerAction::None);

    countdown.cancelAtMs = -1;
    RequestPowerCode(app, 5);
    EXPECT_EQ(countdown.captions.size(), 2);
    EXPECT_EQ(events, QStringList{"perform 3"});
}

TEST_F(PowerTest, ARequestWhileTheCountdownRunsIsDropped) {
    // At 10 seconds into the standby countdown a shutdown request arrives; it is dropped, so only
    // the standby runs and quit stays false.
    countdown.requestAgainAtMs = 10000;
    RequestPowerCode(app, 5);
    EXPECT_EQ(countdown.captions.size(), 1);
    EXPECT_EQ(events, QStringList{"perform 3"});
    EXPECT_FALSE(app.shell.quit);
}

TEST_F(PowerTest, ABusyPlayerDefersTheCountdownToTheTick) {
    app.setAutoDoing(true); // a playlist is being read
    RequestPowerCode(app, 5);
    EXPECT_TRUE(countdown.captions.isEmpty());
    EXPECT_TRUE(app.power.deferred);

    // The tick alone does not start the countdown while the player is still busy; once busy
    // clears, the next tick and pump run it.
    Tick(app);
    fake.pump.runAll();
    EXPECT_TRUE(countdown.captions.isEmpty()) << "still reading";

    app.setAutoDoing(false);
    Tick(app);
    fake.pump.runAll();
    EXPECT_EQ(countdown.captions.size(), 1);
    EXPECT_EQ(events, QStringList{"perform 3"});
}

TEST_F(PowerTest, TheCountdownWaitsPast32SecondsWhileThePlayerIsBusy) {
    // The player turns busy at second 31 and free again at second 40: the countdown ends then, not before.
    class BusyScript final : public PowerScreenPort {
    public:
        BusyScript(Application& a, test::FakeClock& c) : app(a), clock(c) {}
        void runCountdown(const QString&) override {
            // busy is set before each step, from 31000 up to but not including 40000 ms, and
            // closedAt records the step in which the countdown closed.
            for (int ms = 200; !closed && ms <= 60000; ms += 200) {
                clock.advance(200);
                app.shell.busy = ms >= 31000 && ms < 40000;
                PowerCountdownStep(app);
                if (closed)
                    closedAt = ms;
            }
        }
        void setCountdownProgress(int) override {}
        void closeCountdown() override { closed = true; }
        Application& app;
        test::FakeClock& clock;
        bool closed = false;
        int closedAt = 0;
    } script(app, fake.clock);
    app.power.screen = &script;
    RequestPowerCode(app, 6);
    EXPECT_EQ(script.closedAt, 40000);
    EXPECT_EQ(events, QStringList{"perform 4"});
}

TEST_F(PowerTest, QuitActionsAskForTheirCountdownOrTheSessionDialog) {
    app.shell.switches.quitAction = QuitAction::Standby;
    QuitByQuitAction(app);
    EXPECT_EQ(countdown.captions, QStringList{"Switching computer to standby..."});
    app.shell.switches.quitAction = QuitAction::SessionDialog;
    QuitByQuitAction(app);
    EXPECT_EQ(events, (QStringList{"perform 3", "session dialog"}));
    EXPECT_FALSE(app.shell.quit);
}

TEST_F(PowerTest, TimerEventsReachTheCountdownFromTheMainLoop) {
    // The timer's hibernate request runs its countdown and performs action 2 with no further
    // pumping.
    app.timers.powerRequest(PowerRequest::Hibernate);
    EXPECT_EQ(events, QStringList{"perform 2"});
}

} // namespace
} // namespace tarnel
