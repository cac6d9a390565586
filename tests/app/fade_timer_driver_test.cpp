// The fade timer in a real message loop: asleep while nothing fades, woken by the loop pass that started a
// tear, asleep again once the tear has ended, and a title change reaches the displays in the same pass.
#include "app/fade_timer_driver.h"
#include "player/playing_rig.h"
#include "player/transport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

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

} // namespace
} // namespace tarnel
