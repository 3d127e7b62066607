#include <gtest/gtest.h>

#include "engine/render/FramePacer.h"

namespace {

constexpr double kP = FramePacer::kPeriod;

TEST(FramePacer, OnTimeFramesStepOnePeriodAndSleepOutTheRest) {
    FramePacer pacer;
    double now = 100.0;
    EXPECT_DOUBLE_EQ(pacer.BeginFrame(now), kP);
    // Frames of 3 ms without vsync: sleep until the next frame is due, then one step again. The
    // schedule holds: a sleep that wakes late shortens the next wait instead of drifting.
    for (int i = 1; i <= 120; ++i) {
        const double wait = pacer.WaitAfterFrame(now + 0.003, false);
        EXPECT_NEAR(wait, kP - 0.003 - (i == 1 ? 0.0 : 0.0004), 1e-9) << i;
        now += 0.003 + wait + 0.0004;  // waking a little late, as sleeps do
        EXPECT_DOUBLE_EQ(pacer.BeginFrame(now), kP) << i;
        EXPECT_NEAR(now, 100.0 + i * kP + 0.0004, 1e-9) << i;
    }
}

TEST(FramePacer, MissedFramesAreCaughtUpInWholeStepsUpToTheCap) {
    struct Case {
        double frameSeconds;  // how long the frame after an on-time one took
        double steps;         // periods the next frame advances
    };
    const Case cases[] = {{kP * 1.2, 1}, {kP * 2.1, 2}, {kP * 3.0, 3}, {kP * 40.0, 6}};
    for (const Case& c : cases) {
        FramePacer pacer;
        pacer.BeginFrame(0.0);
        pacer.BeginFrame(kP);  // on time
        EXPECT_NEAR(pacer.BeginFrame(kP + c.frameSeconds), c.steps * kP, 1e-12) << c.frameSeconds;
        EXPECT_GE(pacer.WaitAfterFrame(kP + c.frameSeconds, false), 0.0);
    }
    // After a long stall the pacer counts from now: the next frame is one step, due one period on.
    FramePacer pacer;
    pacer.BeginFrame(0.0);
    pacer.BeginFrame(10.0);
    EXPECT_NEAR(pacer.WaitAfterFrame(10.0, false), kP, 1e-12);
    EXPECT_DOUBLE_EQ(pacer.BeginFrame(10.0 + kP), kP);
}

TEST(FramePacer, AWindowShowingNothingWaitsTheIdlePeriod) {
    FramePacer pacer;
    pacer.BeginFrame(0.0);
    EXPECT_DOUBLE_EQ(pacer.WaitAfterFrame(0.001, true), FramePacer::kIdlePeriod);
    // Back on screen after idling: the game catches up in whole steps, capped.
    EXPECT_NEAR(pacer.BeginFrame(FramePacer::kIdlePeriod), 6 * kP, 1e-12);
}

}  // namespace
