// The fade timer in a real message loop: asleep while nothing fades, woken by the loop pass that started a
// tear, asleep again once the tear has ended, and a title change reaches the displays in the same pass. While
// it steps, the once-a-second tick comes in a step's wake-up instead of waking the program on its own.
#include "app/fade_timer_driver.h"
#include "app/tick_timer.h"
#include "player/playing_rig.h"
#include "player/transport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace tarnel {
namespace {

using test::PlayingRig;

QCoreApplication& QtCore() {
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    static QCoreApplication core(argc, argv);
    return core;
}

// Lets the message loop run for `ms` of real time.
void RunLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How often this thread has gone to sleep so far: a wake-up of the program follows each.
long Sleeps() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

TEST(FadeTimerDriver, SleepsUntilATearStartsAndCatchesUpWithATitleChangeAtOnce) {
    QtCore();
    PlayingRig r; // its clock moves only when the test moves it
    ASSERT_TRUE(r.start(1));
    r.run(3000);
    const std::int32_t h = r.current();
    FadeTimerDriver driver(r.app);
    RunLoop(250);
    EXPECT_FALSE(driver.ticking()) << "a song playing without fades";

    // What a station's new title does to the playing slot, with nothing fading.
    r.p.current()->title = QStringLiteral("Zwei - Straße (Genre)");
    RunLoop(50); // less than a step's 100 ms
    EXPECT_EQ(r.p.displayedTitle, "Zwei - Straße (Genre)");
    ASSERT_FALSE(r.rig.shell.display.captions.isEmpty());
    EXPECT_TRUE(r.rig.shell.display.captions.back().contains("Zwei - Straße"))
        << r.rig.shell.display.captions.back().toStdString();
    EXPECT_FALSE(driver.ticking());

    // A pause with fade from a command handled by the loop.
    QTimer::singleShot(0, [&r] { TransportPauseToggle(r.app); });
    RunLoop(50);
    EXPECT_TRUE(driver.ticking());
    const std::size_t before = r.layer.volumeChanges.size();
    r.clock.advance(1000);
    RunLoop(250);
    ASSERT_GT(r.layer.volumeChanges.size(), before) << "the ramp moved";
    EXPECT_NEAR(r.layer.volumeChanges.back().volume, 100, 1) << "half way down after one of two seconds";
    EXPECT_FALSE(r.song(h).paused);

    r.clock.advance(1200);
    RunLoop(250);
    EXPECT_TRUE(r.song(h).paused) << "the tear's end action ran";
    EXPECT_EQ(r.layer.volumeChanges.back().volume, 0);
    EXPECT_FALSE(driver.ticking()) << "asleep again";
}

TEST(TickTimer, RunsInThisTurnOfTheLoopAndCountsTheNextSecondFromThere) {
    QtCore();
    int ticks = 0;
    long sleepsAtTick = -1;
    TickTimer tick([&] {
        ++ticks;
        sleepsAtTick = Sleeps();
    });
    EXPECT_EQ(tick.msUntilNext(), -1) << "stopped";
    tick.runInThisTurn();
    RunLoop(50);
    EXPECT_EQ(ticks, 0) << "a stopped tick stays stopped";

    tick.start();
    EXPECT_GT(tick.msUntilNext(), 900);
    long sleepsAtCall = -1;
    QTimer::singleShot(300, [&] {
        sleepsAtCall = Sleeps();
        tick.runInThisTurn();
    });
    RunLoop(400);
    ASSERT_EQ(ticks, 1) << "brought forward from a second to 300 ms";
    EXPECT_EQ(sleepsAtTick, sleepsAtCall) << "in the same wake-up";
    EXPECT_GT(tick.msUntilNext(), 800) << "the next second counts from the early tick";
    RunLoop(1200);
    EXPECT_EQ(ticks, 2) << "and then once a second again";
}

TEST(FadeTimerDriver, TheTickSharesTheStepsWakeUpsWhileATearRuns) {
    QtCore();
    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    r.run(3000);
    // Each step moves the volume: the clock moves on a little each time the loop is about to wait.
    const QMetaObject::Connection moving =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                         [&r] { r.clock.advance(5); });
    long sleepsAtStep = -1;
    LayerFunctions fn = r.app.sound.layer.fn();
    const auto setVolume = fn.SetVolume;
    fn.SetVolume = [&sleepsAtStep, setVolume](std::int32_t h, std::int32_t v) {
        sleepsAtStep = Sleeps();
        setVolume(h, v);
    };
    r.app.sound.layer.bind(fn, nullptr);

    std::vector<bool> tickAlone; // per tick: whether the program slept between the last step and the tick
    TickTimer tick([&] { tickAlone.push_back(Sleeps() != sleepsAtStep); });
    FadeTimerDriver driver(r.app, &tick);
    tick.start();
    RunLoop(1150);
    ASSERT_EQ(tickAlone.size(), 1U) << "once a second while nothing fades";
    EXPECT_TRUE(tickAlone[0]);
    EXPECT_FALSE(driver.ticking());

    // A pause with fade: its 2 s ramp lasts well beyond the next two ticks.
    QTimer::singleShot(0, [&r] { TransportPauseToggle(r.app); });
    RunLoop(2100);
    EXPECT_TRUE(driver.ticking());
    ASSERT_EQ(tickAlone.size(), 3U) << "still once a second";
    EXPECT_FALSE(tickAlone[1]) << "in a step's wake-up";
    EXPECT_FALSE(tickAlone[2]) << "in a step's wake-up";
    QObject::disconnect(moving);
}

} // namespace
} // namespace tarnel
