/*
 * Checks the player's crossfade arithmetic without any engine. The per-setting timing tables must
 * follow their duration rules, and `DecideCrossfade` picks an outcome and row indices from those
 * tables and a `CrossfadeSituation`, logging its reasoning. Tears compute fade durations and step
 * a raised-cosine volume ramp, given the time, an end hold and a maximum volume. The random start
 * position is planned from the same tables with an injected random function, so its bounds can be
 * tested exactly.
 */
#include "player/crossfade_decision.h"
#include "player/crossfade_tables.h"
#include "player/random_start_position.h"
#include "player/tear.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace tarnel {
namespace {

TEST(CrossfadeTables, RowsFollowTheDurationRules) {
    const CrossfadeTables t = BuildCrossfadeTables();
    struct Case {
        int r;
        CrossfadeRow ms;
        CrossfadeRow patterns;
    };
    // In the millisecond rows, the fade delay is 200 + 100r. The fade length and minimum remaining
    // time are nine times that, and the minimum length is 12000 + 3000r. The too-short mark is
    // 8600 + 1800r, the window low is 3500 + 1000r and the window high is 6150 + 1200r. For
    // example, row 7 gives 900, 8100, 33000, 21200, 10500, 14550 and 8100. The pattern rows share
    // the first two fields and count orders instead, stepping up at rows 8 and 18.
    for (const Case& c : {
             Case{0, {200, 1800, 12000, 8600, 3500, 6150, 1800}, {200, 1800, 10, 3, 2, 3, 2}},
             Case{7, {900, 8100, 33000, 21200, 10500, 14550, 8100}, {900, 8100, 10, 3, 2, 3, 2}},
             Case{8, {1000, 9000, 36000, 23000, 11500, 15750, 9000}, {1000, 9000, 11, 4, 3, 4, 3}},
             Case{10, {1200, 10800, 42000, 26600, 13500, 18150, 10800}, {1200, 10800, 11, 4, 3, 4, 3}},
             Case{18, {2000, 18000, 66000, 41000, 21500, 27750, 18000}, {2000, 18000, 12, 5, 4, 5, 4}},
         }) {
        // All seven fields are compared for the millisecond table and again for the pattern table.
        for (const auto& [got, want] : {std::pair{t.ms[static_cast<std::size_t>(c.r)], c.ms},
                                        std::pair{t.patterns[static_cast<std::size_t>(c.r)], c.patterns}}) {
            EXPECT_EQ(got.fadeDelay, want.fadeDelay) << "row " << c.r;
            EXPECT_EQ(got.fadeLength, want.fadeLength) << "row " << c.r;
            EXPECT_EQ(got.minimumLength, want.minimumLength) << "row " << c.r;
            EXPECT_EQ(got.tooShort, want.tooShort) << "row " << c.r;
            EXPECT_EQ(got.windowLow, want.windowLow) << "row " << c.r;
            EXPECT_EQ(got.windowHigh, want.windowHigh) << "row " << c.r;
            EXPECT_EQ(got.minimumRemaining, want.minimumRemaining) << "row " << c.r;
        }
    }
    // The three results fit a seconds setting minus 2, kept within rows 0 to 18: 12 gives 10, 1
    // gives 0 and 25 gives 18.
    EXPECT_EQ(CrossfadeIndexOf(12), 10);
    EXPECT_EQ(CrossfadeIndexOf(1), 0);
    EXPECT_EQ(CrossfadeIndexOf(25), 18);
}

// Builds a situation with crossfade on; the stream and tracker flags keep their defaults unless a
// test sets them.
CrossfadeSituation Situation(int crossfadeTime, int newLength, bool forced, int inUse, int oldLength,
                             int oldPosition) {
    CrossfadeSituation s;
    s.settingIndex = CrossfadeIndexOf(crossfadeTime);
    s.newLength = newLength;
    s.crossfade = true;
    s.forced = forced;
    s.indexInUse = inUse;
    s.oldLength = oldLength;
    s.oldPosition = oldPosition;
    return s;
}

TEST(CrossfadeDecision, ChoosesRowsAndOutcomes) {
    using O = CrossfadeDecision::Outcome;
    const CrossfadeTables t = BuildCrossfadeTables();
    struct Case {
        const char* what;
        CrossfadeSituation s;
        O outcome;
        int i, w, e;
    };
    // A stream as the old song has length 0 and position 0.
    CrossfadeSituation stream = Situation(12, 300000, false, 10, 0, 0);
    stream.oldIsStream = true;
    CrossfadeSituation plain = Situation(12, 300000, false, 10, 180000, 0);
    plain.crossfade = false;
    for (const Case& c : {
             // 30 s new song: row 6's minimum 30000 is not below 30000, row 5's is; 17600 < 30000 is long
             // enough. The old song was started with row 5 and has 10 s left: row 5 all along.
             Case{"30 s song", Situation(12, 30000, false, 5, 180000, 170000), O::Crossfade, 5, 5, 5},
             Case{"10 s song not forced", Situation(12, 10000, false, 10, 180000, 165000), O::QueueTooShort,
                  0, 0, 0},
             Case{"10 s song forced", Situation(12, 10000, true, 10, 180000, 165000), O::Crossfade, 0, 0, 0},
             Case{"8 s song forced", Situation(12, 8000, true, 10, 180000, 165000), O::JustAdvance, 0, 0, 0},
             // 5 s left: the highest row whose fade length is below 5000 ms is row 3 (4500 ms).
             Case{"5 s left", Situation(12, 300000, true, 10, 180000, 175000), O::Crossfade, 10, 3, 3},
             Case{"old stream", stream, O::Crossfade, 10, 10, 10},
             Case{"no crossfade", plain, O::NoCrossfade, 10, 0, 0},
         }) {
        const CrossfadeDecision d = DecideCrossfade(t, c.s);
        EXPECT_EQ(d.outcome, c.outcome) << c.what;
        EXPECT_EQ(d.i, c.i) << c.what;
        EXPECT_EQ(d.w, c.w) << c.what;
        EXPECT_EQ(d.e, c.e) << c.what;
        EXPECT_EQ(d.indexInUse, c.i) << c.what;
    }
    // The too-short outcome also reports, in its log, whether the old song is a looping tracker.
    EXPECT_EQ(DecideCrossfade(t, Situation(12, 10000, false, 10, 180000, 165000)).log,
              (QStringList{"  tracker is looping: no",
                           "  new song too short to crossfade, playing after current song"}));
    // With crossfade off, the decision logs nothing.
    EXPECT_TRUE(DecideCrossfade(t, plain).log.isEmpty());
}

TEST(CrossfadeDecision, ASongStartedEarlyForAShorterRowIsQueuedWithNewTimings) {
    const CrossfadeTables t = BuildCrossfadeTables();
    // The old song, started with row 10, is 15 s from its end; the 30 s new song only allows row 5, whose
    // window begins at 8.5 s: try again then.
    const CrossfadeDecision d = DecideCrossfade(t, Situation(12, 30000, false, 10, 180000, 165000));
    EXPECT_EQ(d.outcome, CrossfadeDecision::Outcome::QueueRetime);
    EXPECT_EQ(d.log,
              (QStringList{"  tracker is looping: no", "  check new timings!", "  Old  xFadeTime: 12",
                           "  New  xFadeTime: 7", "  Fade left time: 7", "  Used xFadeTime: 7",
                           "LengthCur:              180000", "LengthLeftCur:          15000",
                           "CrossFadeMinPos:        12150", "CrossFadeMaxPos:        8500",
                           "CrossFadeMinRemainTime: 6300", "Result:                 1", "  new timings!"}));
    // Inside row 5's window already: crossfade now with row 5.
    const CrossfadeDecision late = DecideCrossfade(t, Situation(12, 30000, false, 10, 180000, 172000));
    EXPECT_EQ(late.outcome, CrossfadeDecision::Outcome::Crossfade);
    EXPECT_EQ(late.e, 5);
    // This log's "Result" line reads 0, where the queued case above logged 1.
    EXPECT_TRUE(late.log.contains("Result:                 0"));
}

TEST(CrossfadeDecision, ALoopingTrackerIsLeftWithoutCrossfade) {
    // The old song is 100 s into its 180 s, far from its end, yet is still left without a
    // crossfade because it has finished and loops.
    CrossfadeSituation s = Situation(12, 300000, false, 10, 180000, 100000);
    s.oldIsTracker = true;
    s.oldTrackerFinished = true;
    const CrossfadeDecision d = DecideCrossfade(BuildCrossfadeTables(), s);
    EXPECT_EQ(d.outcome, CrossfadeDecision::Outcome::JustAdvance);
    EXPECT_EQ(d.log, (QStringList{"  tracker is looping: yes", "  crossfade aborted, just advancing!"}));
}

TEST(Tear, DurationCoversTheShareOfTheLevelLeft) {
    // Fades cover only the share of the level still to travel, plus the delay. A fade-out from 0.5
    // over 2000 ms takes 1000 ms, and a fade-in from 0.75 takes 300 + 2000 × 0.25 = 800 ms. The
    // crossfade-out case expects 1200 + 10800 = 12000 even at level 0.2. Level 0 gives 1 ms, not
    // 0.
    EXPECT_EQ(TearDuration(TearType::FadeOut, 0, 2000, 0, 0.5F), 1000);
    EXPECT_EQ(TearDuration(TearType::FadeOut, 0, 2000, 0, 1.0F), 2000);
    EXPECT_EQ(TearDuration(TearType::FadeIn, 300, 2000, 1, 0.75F), 800);
    EXPECT_EQ(TearDuration(TearType::CrossfadeOut, 1200, 10800, 0, 0.2F), 12000);
    EXPECT_EQ(TearDuration(TearType::FadeOut, 0, 2000, 0, 0.0F), 1);
}

TEST(Tear, LevelsFollowARaisedCosineThenHoldForTheEndDelay) {
    Tear t;
    t.level = t.startLevel = 1;
    t.target = 0;
    t.delay = 200;
    // With a 200 ms delay and 1800 ms length at full share, the ramp runs from 200 ms to 2200 ms,
    // which is the 2000 ms divisor used below.
    t.duration = TearDuration(TearType::CrossfadeOut, 200, 1800, 0, 1);
    t.type = TearType::CrossfadeOut;
    EXPECT_FALSE(AdvanceTear(t, 200, 80, 200).setVolume) << "nothing before the delay is over";
    for (int ms : {300, 700, 1200, 1900, 2150}) {
        // Each sample advances a copy, so every time is measured from the same untouched tear.
        Tear copy = t;
        const TearStep step = AdvanceTear(copy, ms, 80, 200);
        // At 1200 ms, x = 0.5, so the level is 0.5 and the volume is lround(0.5 × 200) = 100.
        const double x = 1.0 - (ms - 200) / 2000.0;
        const double level = (1 - std::cos(std::numbers::pi * x)) / 2;
        EXPECT_NEAR(copy.level, level, 1e-6) << ms;
        EXPECT_EQ(step.volume, std::lround(level * 200)) << ms;
        EXPECT_FALSE(step.ended);
    }
    // At 2250 ms the ramp is past its 2200 ms end, so the target volume 0 is set once while the 80
    // ms hold runs.
    TearStep hold = AdvanceTear(t, 2250, 80, 200);
    EXPECT_TRUE(hold.setVolume);
    EXPECT_EQ(hold.volume, 0);
    EXPECT_FALSE(hold.ended);
    EXPECT_FALSE(AdvanceTear(t, 2260, 80, 200).setVolume) << "at target: no further volume calls";
    // 2281 ms is past 2200 + 80, so the hold is over and the tear ends and goes inactive.
    EXPECT_TRUE(AdvanceTear(t, 2281, 80, 200).ended);
    EXPECT_FALSE(t.active());
}

TEST(RandomStart, StaysBetweenThreeAndNinetyFivePercentOfTheRange) {
    const CrossfadeTables t = BuildCrossfadeTables();
    const int length = 20 * 60000;
    // The seekable range is 1200000 − 300000 − 1000 − 18150 (row 10's window high) = 880850 ms.
    const int range = length - 5 * 60000 - 1000 - t.ms[10].windowHigh;
    // A random function returning 0 gives the lowest start; one returning its argument gives the
    // highest.
    const RandomStartPlan low = PlanRandomStart(t, length, 10, false, 5 * 60000, [](int) { return 0; });
    const RandomStartPlan high = PlanRandomStart(t, length, 10, false, 5 * 60000, [](int n) { return n; });
    EXPECT_EQ(low.offset, std::lround(range * 0.03));
    // The offset is 3% of the range plus a random part of up to 92% of it, so the start lies
    // between 3% and 95% of the range.
    EXPECT_EQ(high.offset, std::lround(range * 0.03) + std::lround(range * 0.92));
    EXPECT_TRUE(low.log.contains("    TrackerSkipper:  300000"));
    EXPECT_TRUE(low.log.contains("    CanSeekBetween   " + QString::number(range)));
    // Too short for the crossfade row: from the start.
    EXPECT_EQ(PlanRandomStart(t, 40000, 10, true, 30000, [](int n) { return n; }).offset, 0);
}

} // namespace
} // namespace tarnel
