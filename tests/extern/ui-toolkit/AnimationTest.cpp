/*
 * Checks easing curves and animators without real time. A manual ticker is advanced by hand and
 * passes each frame to the updater, which drives the animators registered with it; their callbacks
 * write into a Recorder that the tests inspect. An animator has to be added to the updater and
 * started before an advance can move it. Curves are compared with a slower, separate bisection,
 * and the later tests cover cancelling and destroying objects while they are running.
 */
#include "ui-toolkit/animation/AnimatorUpdater.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrin::animation
{
namespace
{
    // CSS cubic-bezier evaluated by plain bisection in long double: x (t) rises monotonically for
    // control abscissas in [0, 1], so 200 halvings pin t far below float resolution.
    double bezierOracle (long double x1, long double y1, long double x2, long double y2, long double x)
    {
        // Cubic Bezier in one coordinate with its end points fixed at 0 and 1: the term of the
        // first point vanishes and that of the last is t cubed. The same function serves x and y.
        const auto coordinate = [] (long double c1, long double c2, long double t) {
            const auto u = 1.0L - t;
            return 3.0L * u * u * t * c1 + 3.0L * u * t * t * c2 + t * t * t;
        };
        long double lo = 0.0L, hi = 1.0L;

        for (int i = 0; i < 200; ++i)
        {
            // The conditional picks the bound to move: when x at mid is still below the target,
            // the solution lies above, so lo moves up; otherwise hi moves down.
            const auto mid = 0.5L * (lo + hi);
            (coordinate (x1, x2, mid) < x ? lo : hi) = mid;
        }

        // The t found from x is put into the y coordinate, which is the eased value.
        return (double) coordinate (y1, y2, 0.5L * (lo + hi));
    }

    TEST (CubicBezier, MatchesAnIndependentSolutionAndKnownPoints)
    {
        struct Curve
        {
            float x1, y1, x2, y2;
        };

        // The default ease-in, CSS's "ease", ease-in-out, a curve that overshoots, and the straight line.
        for (const auto c : { Curve { 0.42f, 0.0f, 1.0f, 1.0f }, Curve { 0.25f, 0.1f, 0.25f, 1.0f },
                              Curve { 0.42f, 0.0f, 0.58f, 1.0f }, Curve { 0.3f, -0.5f, 0.7f, 1.5f },
                              Curve { 1.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f } })
        {
            const auto easing = Easings::createCubicBezier (c.x1, c.y1, c.x2, c.y2);
            EXPECT_EQ (easing (0.0f), 0.0f);
            EXPECT_EQ (easing (1.0f), 1.0f);
            // Input outside [0, 1] is held to the end values, even for the curve whose y
            // overshoots between them.
            EXPECT_EQ (easing (-0.5f), 0.0f);
            EXPECT_EQ (easing (1.5f), 1.0f);
            // NaN fails every ordered comparison, so a plain range check could let it through; the
            // easing has to give 0 for it.
            EXPECT_EQ (easing (std::nanf ("")), 0.0f);

            // The result is a float: 2e-7 is about two float steps near 1.
            for (int i = 1; i < 100; ++i)
            {
                const auto x = (float) i / 100.0f;
                EXPECT_NEAR (easing (x), bezierOracle (c.x1, c.y1, c.x2, c.y2, x), 2.0e-7) << x;
            }
        }

        // Symmetric ease-in-out passes the middle; the straight line is the identity; "ease" at 0.5.
        EXPECT_NEAR (Easings::createCubicBezier (0.42f, 0.0f, 0.58f, 1.0f) (0.5f), 0.5f, 1.0e-7);
        // With control points at thirds, both coordinates reduce to t, so y equals x.
        EXPECT_NEAR (Easings::createCubicBezier (1.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f) (0.3f), 0.3f, 1.0e-7);
        EXPECT_NEAR (Easings::createEase() (0.5f), 0.802403387584857, 1.0e-6);
    }

    struct Recorder
    {
        std::vector<float> values;
        int completions = 0;
    };

    TEST (Animator, DelayThenValueOnAnExactTimeline)
    {
        // Starting at 1000 rather than 0 shows that progress is measured from the animator's start
        // and not from the ticker's zero.
        ManualTicker ticker (1000.0);
        AnimatorUpdater updater (ticker);
        Recorder r;
        // The builder's argument is a delay before the first stage, so the total is 100 + 200 =
        // 300 ms.
        auto animator = AnimatorSetBuilder (100.0)
                            .followedBy (ValueAnimatorBuilder()
                                             .withDurationMs (200.0)
                                             .withEasing (Easings::createLinear())
                                             .withValueChangedCallback ([&r] (float v) { r.values.push_back (v); })
                                             .withOnCompleteCallback ([&r] { ++r.completions; }))
                            .build();
        updater.addAnimator (animator);
        animator.start(); // at the ticker's time: 1000 ms
        EXPECT_EQ (animator.getTotalDurationMs(), 300.0);

        // 99 ms is still inside the delay, and no value is reported there, not even a 0.
        ticker.advance (99.0);
        EXPECT_TRUE (r.values.empty());
        ticker.advance (51.0); // 150 ms: 50 ms into the value stage, the delay's overshoot kept
        ASSERT_EQ (r.values.size(), 1u);
        // (150 - 100) / 200 = 0.25. Had the value stage begun at this frame instead of at 100 ms,
        // the result would be 0.
        EXPECT_FLOAT_EQ (r.values.back(), 0.25f);
        ticker.advance (100.0);
        EXPECT_FLOAT_EQ (r.values.back(), 0.75f);
        EXPECT_EQ (r.completions, 0);
        // 310 ms lies past the end at 300. The value is held to exactly 1, which is why it is
        // compared without tolerance, and completion is reported in the same frame.
        ticker.advance (60.0);
        EXPECT_EQ (r.values.back(), 1.0f);
        EXPECT_EQ (r.completions, 1);
        EXPECT_TRUE (animator.isComplete());

        ticker.advance (100.0);
        // Three frames have reported so far (0.25, 0.75 and 1); a finished animator adds none.
        EXPECT_EQ (r.values.size(), 3u);
        EXPECT_EQ (r.completions, 1);
    }

    TEST (Animator, TheDefaultEasingIsEaseAndAZeroDurationEndsOnTheFirstFrame)
    {
        ManualTicker ticker;
        AnimatorUpdater updater (ticker);
        Recorder r;
        auto eased = ValueAnimatorBuilder()
                         .withDurationMs (100.0)
                         .withValueChangedCallback ([&r] (float v) { r.values.push_back (v); })
                         .build();
        updater.addAnimator (eased);
        eased.start();
        ticker.advance (50.0);
        ASSERT_EQ (r.values.size(), 1u);
        // No easing was set, so half of the duration gives the "ease" value at 0.5 and not 0.5
        // itself.
        EXPECT_NEAR (r.values[0], 0.802403387584857, 1.0e-6);

        Recorder z;
        auto instant = AnimatorSetBuilder (0.0)
                           .followedBy (ValueAnimatorBuilder()
                                            .withDurationMs (0.0)
                                            .withValueChangedCallback ([&z] (float v) { z.values.push_back (v); })
                                            .withOnCompleteCallback ([&z] { ++z.completions; }))
                           .build();
        updater.addAnimator (instant);
        instant.start();
        ticker.advance (1.0);
        // With a duration of 0 there is no fraction of elapsed time to compute; the one frame
        // reports the end value and completes.
        EXPECT_EQ (z.values, std::vector<float> { 1.0f });
        EXPECT_EQ (z.completions, 1);
    }

    TEST (Animator, CancellingOrDestroyingStopsSilently)
    {
        ManualTicker ticker;
        AnimatorUpdater updater (ticker);
        Recorder cancelled, destroyed;
        // The callbacks keep a reference to the recorder, so the recorders are declared before the
        // animators and outlive them.
        const auto build = [] (Recorder& r) {
            return ValueAnimatorBuilder()
                .withDurationMs (100.0)
                .withValueChangedCallback ([&r] (float v) { r.values.push_back (v); })
                .withOnCompleteCallback ([&r] { ++r.completions; })
                .build();
        };

        auto a = build (cancelled);
        // Held by pointer so that it can be destroyed in the middle of its run while the updater
        // still exists.
        auto b = std::make_unique<Animator> (build (destroyed));
        updater.addAnimator (a);
        updater.addAnimator (*b);
        a.start();
        b->start();
        ticker.advance (10.0);
        a.cancel();
        b.reset();
        // Both would have ended at 100 ms, so a further 200 ms would bring out any late value or
        // completion.
        ticker.advance (200.0);

        EXPECT_EQ (cancelled.values.size(), 1u);
        EXPECT_EQ (destroyed.values.size(), 1u);
        EXPECT_EQ (cancelled.completions + destroyed.completions, 0);
        EXPECT_FALSE (a.isRunning());
    }

    TEST (Animator, CallbacksMayDestroyTheirAnimatorAndTheUpdater)
    {
        ManualTicker ticker;
        auto updater = std::make_unique<AnimatorUpdater> (ticker);
        std::unique_ptr<Animator> animator;
        int values = 0;
        // The callback destroys the animator it belongs to and then the updater that is in the
        // middle of delivering the frame. It still uses its captured references after the first
        // reset, so the callable has to stay alive until it returns, and neither object may be
        // touched by the frame loop afterwards.
        animator = std::make_unique<Animator> (ValueAnimatorBuilder()
                                                   .withDurationMs (100.0)
                                                   .withValueChangedCallback ([&] (float) {
                                                       ++values;
                                                       animator.reset();
                                                       updater.reset();
                                                   })
                                                   .build());
        updater->addAnimator (*animator);
        animator->start();
        ticker.advance (10.0);
        // The ticker outlives the updater; a second frame must find nothing left to call.
        ticker.advance (10.0);
        EXPECT_EQ (values, 1);
        EXPECT_EQ (updater, nullptr);
    }
} // namespace
} // namespace tavrin::animation
