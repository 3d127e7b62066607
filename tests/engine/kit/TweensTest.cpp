/*
 * Tests easing curves, tweens and delayed calls on their own, without engine or game clock. Time
 * moves only through explicit Advance calls, so the expected values can be worked out by hand. A
 * tween turns elapsed time into a fraction of its duration, bends that fraction with Evaluate and
 * passes the blended value to its update callback, then runs its completion callback once. Tweens
 * and DelayedCalls both hand out handles for cancelling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/kit/Easing.h"
#include "engine/kit/Tweens.h"

namespace {

// Kept by hand: a new curve is covered by the end-point test only once it is added here.
constexpr Ease AllEases[] = {Ease::Linear,       Ease::InQuad,     Ease::OutQuad,   Ease::InOutQuad,  Ease::InCubic,
                             Ease::OutCubic,     Ease::InOutCubic, Ease::InSine,    Ease::OutSine,    Ease::InOutSine,
                             Ease::InBack,       Ease::OutBack,    Ease::InOutBack, Ease::InElastic,  Ease::OutElastic,
                             Ease::InOutElastic, Ease::InBounce,   Ease::OutBounce, Ease::InOutBounce};

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndClamps) {
    for (Ease e : AllEases) {
        // Exact equality is intended: a finished tween must land on its end value without rounding
        // error, even for the sine and elastic curves.
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f) << static_cast<int>(e);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f) << static_cast<int>(e);
        EXPECT_EQ(Evaluate(e, -3.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 7.0f), 1.0f);
        // Continuous near the ends (no jump left by the exact-end shortcut).
        EXPECT_NEAR(Evaluate(e, 1e-4f), 0.0f, 0.02f) << static_cast<int>(e);
        EXPECT_NEAR(Evaluate(e, 1.0f - 1e-4f), 1.0f, 0.02f) << static_cast<int>(e);
    }
}

TEST(Easing, KnownMidpoints) {
    struct Row {
        Ease ease;
        float t;
        float value;
    };
    // Each In and Out pair mirrors the other: OutQuad at 0.5 is 1 - 0.25 = 0.75, and InBounce is 1
    // - 0.765625 = 0.234375. InOutCubic at 0.25 is 4 * 0.25^3 = 0.0625. The constant 0.785398 is a
    // quarter of pi.
    const Row rows[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.5f, 0.5f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 1 - std::cos(0.785398f)},
        {Ease::OutSine, 0.5f, std::sin(0.785398f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InOutElastic, 0.5f, 0.5f},
    };
    for (const Row& r : rows) EXPECT_NEAR(Evaluate(r.ease, r.t), r.value, 1e-4f) << static_cast<int>(r.ease);
    // Only the input is clamped to 0..1. The result may leave that range, so a tweened value can
    // pass its start or end on the way.
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.0f) << "back undershoots";
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f) << "back overshoots";
    EXPECT_GT(Evaluate(Ease::OutElastic, 0.1f), 1.0f) << "elastic overshoots";
}

TEST(Tweens, ValuesFollowTheCurveAndCompleteExactlyOnce) {
    Tweens tweens;
    std::vector<float> values;
    int completed = 0;
    tweens.To(
        10.0f, 20.0f, 1.0f, Ease::InQuad, [&](float v) { values.push_back(v); }, [&] { ++completed; });
    tweens.Advance(0.5f);
    ASSERT_EQ(values.size(), 1u);
    // Half the time gives 0.5^2 = 0.25 of the way, so 10 + 0.25 * 10 = 12.5.
    EXPECT_FLOAT_EQ(values[0], 12.5f);
    EXPECT_EQ(completed, 0);
    tweens.Advance(0.75f);  // overshooting the duration lands exactly on the end value
    EXPECT_FLOAT_EQ(values.back(), 20.0f);
    EXPECT_EQ(completed, 1);
    // The tween is already gone, so more time must not produce a further update or a second
    // completion.
    tweens.Advance(1.0f);
    EXPECT_EQ(values.size(), 2u);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens.count(), 0);
}

TEST(Tweens, VectorTweenLikeTheGates) {
    Tweens tweens;
    Vector3 scale = Vector3::one();
    bool flattened = false;
    // The last update writes (1, 0, 1) and the completion then writes zero. The final check holds
    // only if the completion runs after that update.
    tweens.To(
        Vector3::one(), {1, 0, 1}, 0.4f, Ease::OutCubic, [&](Vector3 v) { scale = v; },
        [&] {
            scale = Vector3::zero();
            flattened = true;
        });
    // Half of 0.4 s: OutCubic gives 0.875, so y has gone from 1 to 0.125, while x runs from 1 to 1
    // and does not move.
    tweens.Advance(0.2f);
    EXPECT_NEAR(scale.y, 1.0f - 0.875f, 1e-5f);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    tweens.Advance(0.2f);
    EXPECT_TRUE(flattened);
    EXPECT_EQ(scale, Vector3::zero());
}

TEST(Tweens, CancelStopsCallbacksAndZeroDurationFinishesOnTheNextAdvance) {
    Tweens tweens;
    int updates = 0, completed = 0;
    KitHandle h = tweens.To(
        0.0f, 1.0f, 1.0f, Ease::Linear, [&](float) { ++updates; }, [&] { ++completed; });
    tweens.Advance(0.1f);
    EXPECT_TRUE(tweens.Cancel(h));
    // The handle is spent after the first cancel, so cancelling again reports false and does no
    // harm.
    EXPECT_FALSE(tweens.Cancel(h));
    EXPECT_FALSE(tweens.IsRunning(h));
    tweens.Advance(5.0f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completed, 0);

    float last = -1;
    // A zero duration leaves no fraction to compute, so the tween goes straight to its end value.
    // Even an Advance of 0 is enough to finish it.
    tweens.To(
        3.0f, 4.0f, 0.0f, Ease::OutBounce, [&](float v) { last = v; }, [&] { ++completed; });
    tweens.Advance(0.0f);
    EXPECT_FLOAT_EQ(last, 4.0f);
    EXPECT_EQ(completed, 1);
}

TEST(Tweens, CallbacksMayStartAndCancelTweens) {
    Tweens tweens;
    std::vector<std::string> log;
    KitHandle second = 0;
    // A null update callback is allowed; this tween exists only for its completion, which starts
    // another tween while Advance is still running.
    KitHandle first = tweens.To(0.0f, 1.0f, 0.1f, Ease::Linear, nullptr, [&] {
        log.push_back("first done");
        second = tweens.To(0.0f, 1.0f, 0.1f, Ease::Linear, nullptr, [&] { log.push_back("second done"); });
    });
    // Declared before the tween that cancels it and captured by reference, because the handle is
    // known only once the victim itself has been started.
    KitHandle victim = 0;
    tweens.To(0.0f, 1.0f, 1.0f, Ease::Linear, [&](float) { tweens.Cancel(victim); });
    victim = tweens.To(0.0f, 1.0f, 1.0f, Ease::Linear, nullptr, [&] { log.push_back("victim done"); });
    // In this one call the first tween finishes and adds the second, and the next one cancels the
    // victim. The list of tweens thus grows and shrinks while it is being worked through.
    tweens.Advance(0.1f);
    EXPECT_FALSE(tweens.IsRunning(first));
    EXPECT_TRUE(tweens.IsRunning(second)) << "a tween started in a callback starts after the current advance";
    EXPECT_FALSE(tweens.IsRunning(victim));
    tweens.Advance(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first done", "second done"}));
}

TEST(DelayedCalls, FireOnceWhenTheDelayHasElapsedAndCancel) {
    DelayedCalls calls;
    std::vector<int> fired;
    calls.Schedule(1.0f, [&] { fired.push_back(1); });
    KitHandle two = calls.Schedule(2.0f, [&] { fired.push_back(2); });
    calls.Schedule(0.0f, [&] { fired.push_back(0); });
    // The zero delay fires here, on the first Advance and not inside Schedule. At 1.0 s in total
    // the first call follows, and the 2 s call is cancelled halfway.
    calls.Advance(0.5f);
    EXPECT_EQ(fired, std::vector<int>{0});
    calls.Advance(0.5f);
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));
    EXPECT_TRUE(calls.Cancel(two));
    calls.Advance(5.0f);
    EXPECT_EQ(fired, (std::vector<int>{0, 1}));
    EXPECT_EQ(calls.count(), 0);
}

TEST(DelayedCalls, ACallMayScheduleAnother) {
    DelayedCalls calls;
    int n = 0;
    // The function refers to itself by reference, so it has to stay alive until the last scheduled
    // call has run.
    std::function<void()> again = [&] {
        if (++n < 3) calls.Schedule(1.0f, again);
    };
    calls.Schedule(1.0f, again);
    // Runs 1 and 2 schedule a successor, run 3 does not, so the remaining advances find nothing to
    // do.
    for (int i = 0; i < 10; ++i) calls.Advance(1.0f);
    EXPECT_EQ(n, 3);
}

}  // namespace
