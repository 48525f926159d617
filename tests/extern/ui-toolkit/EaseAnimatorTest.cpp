/*
 * Tests a value that eases from 0 to 1 on request and, after a delay, back to 0, together with the
 * hover variant driven by mouse enter and exit. The fixture gives the animator a manually advanced
 * clock and a callback that appends to a list, so a test steps time in 1 ms frames and then checks
 * the list and the state. The expected times rest on an ease in of 400 ms, a delay of 1000 ms and
 * an ease out of 400 ms. One parameterised test walks a table of state transitions.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/MouseOverEaseAnimator.h"

namespace tavrin
{
namespace
{
    using State = EaseAnimator::State;
    using animation::ManualTicker;

    // Linear options easing, so that the reported value is the animator's own value; the "ease" curve
    // still shapes the progress in between.
    EaseAnimator::Options linearOptions()
    {
        EaseAnimator::Options options;
        options.easing = animation::Easings::createLinear();
        return options;
    }

    class EaseAnimatorTest : public test::UiTest
    {
    protected:
        void make (EaseAnimator::Options options = {})
        {
            animator = std::make_unique<EaseAnimator> (component, [this] (float v) { reported.push_back (v); },
                                                       std::move (options), &ticker);
        }

        // Advances the clock in 1 ms frames.
        void run (double milliseconds)
        {
            for (double t = 0; t < milliseconds; t += 1.0)
                ticker.advance (1.0);
        }

        // Milliseconds of 1 ms frames until the condition holds (at most `limit`).
        double runUntil (const std::function<bool()>& condition, double limit = 5000.0)
        {
            // The condition is tested before each frame, so 0 means it already held. A condition
            // that never holds returns the limit, 5000 by default, which then fails the exact
            // comparisons in the tests.
            double t = 0;

            for (; t < limit && ! condition(); t += 1.0)
                ticker.advance (1.0);

            return t;
        }

        // -1 marks that nothing has been reported yet; it lies outside the range 0 to 1 of the
        // real values.
        float last() const { return reported.empty() ? -1.0f : reported.back(); }

        juce::Component component;
        ManualTicker ticker;
        std::vector<float> reported;
        // Declared last and so destroyed first, while the component, clock and list it refers to
        // still exist.
        std::unique_ptr<EaseAnimator> animator;
    };

    TEST_F (EaseAnimatorTest, FreshAnimatorReportsNothingAndIsOut)
    {
        make();
        run (100);
        EXPECT_TRUE (reported.empty());
        EXPECT_EQ (animator->getState(), State::Out);
        EXPECT_EQ (animator->getEasedValue(), 0.0f);
        EXPECT_FLOAT_EQ (EaseAnimator::Options().easing (0.5f), animation::Easings::createCubicBezier (0.42f, 0.0f, 1.0f, 1.0f) (0.5f));
    }

    // The state table: from each reachable state, what ease in, ease out and the end of the ease in do.
    enum class Event
    {
        easeIn,
        easeOut,
        easeInFinishes
    };

    struct TransitionCase
    {
        State from;
        Event event;
        State to;
        float settlesAt; // the value once everything has run its course
    };

    // Out and In have no row for the end of the ease in, as none is running there. The states name
    // the direction, not the value: an ease out from In gives Out at once, though the value stays
    // at 1 through the delay, and InThenOut becomes Out when the ease in reaches 1.
    const TransitionCase transitionCases[] {
        { State::Out, Event::easeIn, State::EasingIn, 1.0f },
        { State::Out, Event::easeOut, State::Out, 0.0f },
        { State::InThenOut, Event::easeIn, State::EasingIn, 1.0f },
        { State::InThenOut, Event::easeOut, State::InThenOut, 0.0f },
        { State::InThenOut, Event::easeInFinishes, State::Out, 0.0f },
        { State::EasingIn, Event::easeIn, State::EasingIn, 1.0f },
        { State::EasingIn, Event::easeOut, State::InThenOut, 0.0f },
        { State::EasingIn, Event::easeInFinishes, State::In, 1.0f },
        { State::In, Event::easeIn, State::In, 1.0f },
        { State::In, Event::easeOut, State::Out, 0.0f },
    };

    // GoogleTest finds this function by argument-dependent lookup, so a failing row is shown by
    // its state and event numbers instead of as raw bytes.
    void PrintTo (const TransitionCase& c, std::ostream* os)
    {
        *os << "from " << (int) c.from << " event " << (int) c.event;
    }

    class EaseAnimatorTransitions : public EaseAnimatorTest, public ::testing::WithParamInterface<TransitionCase>
    {
    };

    TEST_P (EaseAnimatorTransitions, FollowTheStateTable)
    {
        const auto& c = GetParam();
        make (linearOptions());

        // Reach the starting state: 100 ms into the 400 ms ease in, or past its end.
        if (c.from != State::Out)
        {
            animator->easeIn();
            run (c.from == State::In ? 500 : 100);

            if (c.from == State::InThenOut)
                animator->easeOut();
        }
        ASSERT_EQ (animator->getState(), c.from);
        const auto reportsBefore = reported.size();
        const auto valueBefore = last();

        switch (c.event)
        {
            case Event::easeIn: animator->easeIn(); break;
            case Event::easeOut: animator->easeOut(); break;
            // 100 + 301 = 401 ms, one past the end of the ease in. For InThenOut that is still
            // well inside the 1000 ms delay, so the last report is exactly 1 there too.
            case Event::easeInFinishes: run (301); break; // the rest of the ease in
        }
        EXPECT_EQ (animator->getState(), c.to);

        if (c.event == Event::easeInFinishes)
        {
            EXPECT_EQ (reported.back(), 1.0f);
        }
        else
        {
            EXPECT_EQ (reported.size(), reportsBefore) << "state changes alone report nothing";
        }

        // A running ease in is not restarted by another ease in.
        if (c.from == State::EasingIn && c.event == Event::easeIn)
        {
            // A restart from zero would report a value below the one reached after 100 ms.
            run (1);
            EXPECT_GT (last(), valueBefore);
        }

        // Enough for the longest course: at most 400 ms of ease in, 1000 ms of delay and 400 ms of
        // fall, 1800 ms together.
        run (3000);
        // An ease out on a fresh animator reports nothing, so last() gives -1, which counts as 0
        // here.
        EXPECT_EQ (last() < 0 ? 0.0f : last(), c.settlesAt);
        EXPECT_EQ (animator->getState(), c.settlesAt == 1.0f ? State::In : State::Out);
    }

    INSTANTIATE_TEST_SUITE_P (Table, EaseAnimatorTransitions, ::testing::ValuesIn (transitionCases));

    TEST_F (EaseAnimatorTest, EaseInRisesOverItsDurationAndEndsExactlyAtTheEasedOne)
    {
        make();
        const auto& easing = EaseAnimator::Options::getDefaultEasing();
        animator->easeIn();
        EXPECT_EQ (animator->getState(), State::EasingIn);
        EXPECT_TRUE (reported.empty()) << "the first value comes with the next frame";

        run (200);
        // Half way in time: the configured easing over the "ease" curve at 0.5.
        EXPECT_NEAR (last(), easing (animation::Easings::createEase() (0.5f)), 1.0e-6);

        // 200 + 199 = 399 ms, one frame short of the end; the next frame must land exactly on 1,
        // not near it.
        run (199);
        EXPECT_LT (last(), 1.0f);
        EXPECT_EQ (animator->getState(), State::EasingIn);
        run (1);
        EXPECT_EQ (last(), 1.0f);
        EXPECT_EQ (animator->getState(), State::In);

        for (size_t i = 1; i < reported.size(); ++i)
            EXPECT_GE (reported[i], reported[i - 1]);
    }

    TEST_F (EaseAnimatorTest, EaseOutWaitsItsDelayThenFallsToExactlyZero)
    {
        make (linearOptions());
        animator->easeIn();
        run (400);
        ASSERT_EQ (animator->getState(), State::In);

        reported.clear();
        animator->easeOut();
        run (1000);
        // This holds for an empty list too, so the animator may either repeat 1 or stay silent
        // during the delay.
        EXPECT_TRUE (std::all_of (reported.begin(), reported.end(), [] (float v) { return v == 1.0f; }));
        run (1);
        EXPECT_LT (last(), 1.0f);
        // The frame just run was the first of the fall, so it is added to the count: 1 + 399 =
        // 400.
        const auto fallTime = 1.0 + runUntil ([this] { return last() == 0.0f; });
        EXPECT_EQ (fallTime, 400.0);
        EXPECT_EQ (animator->getState(), State::Out);
    }

    TEST_F (EaseAnimatorTest, LeavingWhileEasingInCompletesTheEaseInFirst)
    {
        make (linearOptions());
        animator->easeIn();
        run (100);
        animator->easeOut();
        // 100 ms are done and 300 remain. The state is Out as soon as 1 is reached, but the full
        // 1000 ms of delay still lie ahead: they count from the end of the ease in, not from the
        // call to easeOut.
        EXPECT_EQ (runUntil ([this] { return last() == 1.0f; }), 300.0);
        EXPECT_EQ (animator->getState(), State::Out);

        run (1000);
        EXPECT_EQ (last(), 1.0f) << "the ease out's delay";
        EXPECT_EQ (runUntil ([this] { return last() == 0.0f; }), 400.0);
    }

    TEST_F (EaseAnimatorTest, ReenteringDuringTheEaseOutDelayFinishesAtOnceAndCancelsTheEaseOut)
    {
        make (linearOptions());
        animator->easeIn();
        run (400);
        animator->easeOut();
        run (500);

        reported.clear();
        animator->easeIn(); // value 1: nothing left to ease
        EXPECT_EQ (reported, std::vector<float> { 1.0f });
        EXPECT_EQ (animator->getState(), State::In);

        // The old ease out had 500 ms of delay and 400 ms of fall left, so 3000 ms would show it
        // if it still ran.
        run (3000);
        EXPECT_EQ (reported, std::vector<float> { 1.0f }) << "the cancelled ease out stays silent";
    }

    TEST_F (EaseAnimatorTest, ReenteringMidEaseOutEasesInFromThereInTheRemainingShare)
    {
        make (linearOptions());
        animator->easeIn();
        run (400);
        animator->easeOut();
        run (1200); // 200 ms into the fall
        const auto v = last();
        ASSERT_GT (v, 0.0f);
        ASSERT_LT (v, 1.0f);

        animator->easeIn();
        EXPECT_EQ (animator->getState(), State::EasingIn);
        // The remaining way sets the time: its share of the 400 ms, cut to whole milliseconds. Had
        // the fall reached 0.25, the ease in would take 0.75 * 400 = 300 ms.
        const auto expectedMs = std::trunc ((1.0 - v) * 0.4 * 1000.0);
        run (1);
        EXPECT_GE (last(), v);
        EXPECT_EQ (1.0 + runUntil ([this] { return last() == 1.0f; }), expectedMs);
        EXPECT_EQ (animator->getState(), State::In);
    }

    TEST_F (EaseAnimatorTest, SetValueReportsAndScalesTheNextEaseIn)
    {
        make (linearOptions());
        animator->setValue (0.5f);
        EXPECT_EQ (reported, std::vector<float> { 0.5f });
        EXPECT_EQ (animator->getState(), State::Out);

        animator->easeIn();
        // Half the way is left, so the ease in takes half of 400 ms, although setValue did not
        // change the state.
        EXPECT_EQ (runUntil ([this] { return last() == 1.0f; }), 200.0);
    }

    TEST_F (EaseAnimatorTest, DurationsAndDelaysBelowAMillisecondBecomeZero)
    {
        auto options = linearOptions();
        options.easeInDuration = 0.0009; // below 1 ms: the ease in finishes at once
        options.easeOutDelay = 0.0009;   // truncated to 0 ms
        options.easeOutDuration = 0.0009;
        make (options);

        animator->easeIn();
        EXPECT_EQ (reported, std::vector<float> { 1.0f });
        EXPECT_EQ (animator->getState(), State::In);

        animator->easeOut();
        run (1);
        EXPECT_EQ (last(), 0.0f);
    }

    TEST_F (EaseAnimatorTest, AnEmptyEasingOrCallbackIsNotCalled)
    {
        auto options = linearOptions();
        options.easing = nullptr;
        make (options);
        animator->setValue (0.25f);
        EXPECT_EQ (last(), 0.25f); // reported uneased
        EXPECT_EQ (animator->getEasedValue(), 0.25f);

        EaseAnimator silent (component, nullptr, {}, &ticker);
        silent.easeIn();
        run (500);
        EXPECT_EQ (silent.getState(), State::In);
    }

    // Hover ------------------------------------------------------------------------------------------------

    juce::MouseEvent mouseEventFor (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, {}, now, 0, false };
    }

    TEST_F (EaseAnimatorTest, HoverEasesInOnEnterAndOutOnExitUnlessLocked)
    {
        MouseOverEaseAnimator hover (component, [this] (float v) { reported.push_back (v); }, linearOptions(), &ticker);
        const auto event = mouseEventFor (component);

        hover.mouseEnter (event);
        EXPECT_EQ (hover.getState(), State::EasingIn);
        run (400);
        EXPECT_EQ (hover.getState(), State::In);

        hover.setHoverLocked (true);
        hover.mouseExit (event);
        run (2000);
        EXPECT_EQ (hover.getState(), State::In);
        EXPECT_EQ (last(), 1.0f);

        // The exit that came under the lock is made good here. The 1400 ms below are 1000 ms of
        // delay plus 400 ms of fall.
        hover.setHoverLocked (false); // the mouse is not over the component: eases out
        EXPECT_EQ (hover.getState(), State::Out);
        run (1400);
        EXPECT_EQ (last(), 0.0f);

        hover.setHoverLocked (true); // locking never eases in
        EXPECT_EQ (hover.getState(), State::Out);
    }

    TEST_F (EaseAnimatorTest, HoverOutlivingItsComponentIsSafe)
    {
        auto watched = std::make_unique<juce::Component>();
        auto hover = std::make_unique<MouseOverEaseAnimator> (component, nullptr, EaseAnimator::Options(), &ticker);
        hover->addWatchedComponent (*watched);
        // The watched component dies first, so neither the exit nor the destructor that follow may
        // reach for it, for instance to remove a listener.
        watched.reset();
        hover->mouseExit (mouseEventFor (component));
        hover.reset();
    }
} // namespace
} // namespace tavrin
