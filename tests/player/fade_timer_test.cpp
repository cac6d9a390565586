// The fade timer on the real player with a scripted layer, stepped as the program's loop steps it: it sleeps
// while a song plays on, a fade asked for after a quiet stretch ramps from the first 100 ms, and the title
// displays follow starts and stops at once.
#include "player/transport.h"
#include "playing_rig.h"

#include <gtest/gtest.h>

namespace tarnel {
namespace {

using test::PlayingRig;

TEST(FadeTimer, SleepsWhileASongPlaysOnAndAFadeAskedForLaterRampsOnTime) {
    PlayingRig r;
    ASSERT_TRUE(r.start(1));
    const std::int32_t h = r.current();
    r.run(3000);
    const int quiet = r.fadeSteps;
    r.run(20000);
    EXPECT_EQ(r.fadeSteps, quiet) << "nothing fades: the timer has nothing to do";
    EXPECT_GT(r.song(h).position, 20000);

    const std::int64_t pausedAt = r.clock.steadyMs();
    TransportPauseToggle(r.app);
    r.run(2200);
    std::vector<test::FakeLayer::VolumeChange> ramp;
    for (const auto& c : r.layer.volumeChanges)
        if (c.handle == h && c.ms > pausedAt)
            ramp.push_back(c);
    ASSERT_GE(ramp.size(), 18U);
    EXPECT_EQ(ramp.front().ms, pausedAt + 100) << "the first step 100 ms after the pause";
    EXPECT_LT(ramp.front().volume, 200);
    EXPECT_GT(ramp.front().volume, 190) << "a raised cosine starts gently";
    for (std::size_t i = 1; i < ramp.size(); ++i) {
        EXPECT_EQ(ramp[i].ms - ramp[i - 1].ms, 100) << "one step every 100 ms, step " << i;
        EXPECT_LE(ramp[i].volume, ramp[i - 1].volume);
    }
    EXPECT_EQ(ramp.back().volume, 0);
    EXPECT_TRUE(r.song(h).paused);

    const int paused = r.fadeSteps;
    r.run(5000);
    EXPECT_EQ(r.fadeSteps, paused) << "the pause's tear has ended: asleep again";
}

TEST(FadeTimer, TheDisplaysFollowAStartAndAStopWithoutWaitingForAStep) {
    PlayingRig r;
    r.app.settings.Fading = false;
    ASSERT_TRUE(r.start(1));
    r.beforeWaiting();
    EXPECT_EQ(r.p.displayedName, "/m/a.mp3");
    ASSERT_FALSE(r.rig.shell.display.captions.isEmpty());
    EXPECT_TRUE(r.rig.shell.display.captions.back().contains(r.p.displayedTitle))
        << r.rig.shell.display.captions.back().toStdString();
    r.run(5000);
    const int steps = r.fadeSteps;

    TransportStop(r.app);
    r.beforeWaiting();
    EXPECT_EQ(r.p.displayedSlot, -1);
    EXPECT_TRUE(r.p.displayedTitle.isEmpty());
    EXPECT_EQ(r.fadeSteps, steps) << "a stop without fading needs no 100 ms steps";
}

} // namespace
} // namespace tarnel
