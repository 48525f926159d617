/*
 * Feeds hand-made mouse events to a click aggregator and compares the notifications it sends with
 * a text log. A press is announced at once and stays pending until it is known how many clicks
 * belong together: the maximum is reached, the window ends or a drag begins. It is then confirmed,
 * and the click is reported with its release. Time comes from two places: the stamps in the
 * events, which appear in the log, and a manual clock, which alone ends the windows, so a test has
 * to advance it explicitly.
 */
#include "GestureTestEvents.h"
#include "UiTestHarness.h"

#include "ui-toolkit/ConsecutiveClickAggregator.h"

#include <memory>
#include <string>
#include <vector>

namespace tavrin
{
namespace
{
    using test::farAway;
    using test::makeMouseEvent;

    struct Recorder : ConsecutiveClickAggregator::Listener
    {
        void mouseDownStarted (const juce::MouseEvent& e) override { add ("started", e); }
        void mouseDownConfirmed (const juce::MouseEvent& e) override { add ("confirmed", e); }
        void mouseDragged (const juce::MouseEvent& e) override { add ("dragged", e); }
        void mouseClicked (const juce::MouseEvent& e) override { add ("clicked", e); }

        // An entry reads "clicked 2 @150": the notification, its click count and the stamp of the
        // event passed on, which is not the moment of the notification.
        void add (const char* what, const juce::MouseEvent& e)
        {
            log.push_back (std::string (what) + " " + std::to_string (e.getNumberOfClicks()) + " @"
                           + std::to_string (e.eventTime.toMilliseconds()));
        }

        // Empties the log as well, so each check covers just what happened since the previous one.
        std::vector<std::string> take()
        {
            auto taken = log;
            log.clear();
            return taken;
        }

        std::vector<std::string> log;
    };

    using Log = std::vector<std::string>;

    // A 300 ms window, at most two clicks, a 2 mm capture radius: 23.6 px far from every display, so
    // R = 24 px and clicks 23 px apart belong together, 24 px apart do not.
    class ClickAggregatorTest : public test::UiTest
    {
    protected:
        ClickAggregatorTest()
        {
            component->setBounds (juce::Rectangle<int> (400, 400).withPosition (farAway));
            aggregator.addListener (&recorder);
        }

        void down (juce::Point<int> p, juce::int64 t) { aggregator.mouseDown (makeMouseEvent (*component, p, t, p, t)); }
        // The click count is the one the event itself carries. It matters when no press is
        // pending, because the event is then passed on as it is.
        void up (juce::Point<int> p, juce::int64 t, juce::int64 downT, int clicks = 1)
        {
            aggregator.mouseUp (makeMouseEvent (*component, p, t, p, downT, false, clicks));
        }
        void drag (juce::Point<int> p, juce::Point<int> downP, juce::int64 t, juce::int64 downT)
        {
            aggregator.mouseDrag (makeMouseEvent (*component, p, t, downP, downT, true));
        }

        // Held by pointer so that a test can delete it while a press is pending.
        std::unique_ptr<juce::Component> component = std::make_unique<juce::Component>();
        // Declared before the aggregator, which is constructed with it.
        ManualGestureClock clock;
        ConsecutiveClickAggregator aggregator { 300, 2, 2.0, clock };
        Recorder recorder;
    };

    TEST_F (ClickAggregatorTest, ADoubleClickIsReportedAtItsSecondReleaseWithoutWaitingForTheWindow)
    {
        down ({ 100, 100 }, 0);
        up ({ 100, 100 }, 50, 0);
        clock.advance (100);
        down ({ 110, 100 }, 100);
        // The second press, 10 px away, joins the first and is not announced again.
        EXPECT_EQ (recorder.take(), (Log { "started 1 @0" }));
        up ({ 110, 100 }, 150, 100);
        // Two is the maximum here, so nothing more can follow and the second release settles it.
        // The entries carry the stamps of the second press and release, not of the first.
        EXPECT_EQ (recorder.take(), (Log { "confirmed 2 @100", "clicked 2 @150" }));
        EXPECT_EQ (aggregator.getNumPendingDowns(), 0);
        // The window of the first press must not report the series a second time.
        clock.advance (1000);
        EXPECT_TRUE (recorder.take().empty());
    }

    TEST_F (ClickAggregatorTest, ASingleClickIsConfirmedAndReportedWhenTheWindowEnds)
    {
        down ({ 100, 100 }, 0);
        up ({ 100, 100 }, 50, 0);
        // One millisecond short of the window nothing is confirmed; at exactly 300 it is.
        clock.advance (299);
        EXPECT_EQ (recorder.take(), (Log { "started 1 @0" }));
        clock.advance (1);
        EXPECT_EQ (recorder.take(), (Log { "confirmed 1 @0", "clicked 1 @50" }));
        EXPECT_EQ (aggregator.getNumPendingDowns(), 0);
    }

    TEST_F (ClickAggregatorTest, TheWindowCountsFromTheFirstDownOfASeries)
    {
        // With a maximum of three, two clicks do not complete the series and the aggregator has to
        // wait for the window.
        ConsecutiveClickAggregator triple (300, 3, 2.0, clock);
        triple.addListener (&recorder);
        triple.mouseDown (makeMouseEvent (*component, { 50, 50 }, 0, { 50, 50 }, 0));
        triple.mouseUp (makeMouseEvent (*component, { 50, 50 }, 40, { 50, 50 }, 0));
        clock.advance (200);
        triple.mouseDown (makeMouseEvent (*component, { 52, 50 }, 200, { 52, 50 }, 200));
        triple.mouseUp (makeMouseEvent (*component, { 52, 50 }, 240, { 52, 50 }, 200));
        // The clock reaches 300, counted from the first press. If the second press had restarted
        // the window, the report would come only at 500.
        clock.advance (100);
        EXPECT_EQ (recorder.take(), (Log { "started 1 @0", "confirmed 2 @200", "clicked 2 @240" }));
    }

    TEST_F (ClickAggregatorTest, TheCaptureRadiusIsStrict)
    {
        // 23 px away: the same click.
        down ({ 100, 100 }, 0);
        up ({ 100, 100 }, 20, 0);
        down ({ 123, 100 }, 40);
        up ({ 123, 100 }, 60, 40);
        EXPECT_EQ (recorder.take(), (Log { "started 1 @0", "confirmed 2 @40", "clicked 2 @60" }));

        // 24 px away: a click of its own, with its own window.
        down ({ 100, 200 }, 100);
        up ({ 100, 200 }, 120, 100);
        // The clock stood at 0 for the press stamped 100 and stands at 100 for the one stamped
        // 200, so their windows end at clock 300 and 400, one advance after the other.
        clock.advance (100);
        down ({ 100, 224 }, 200);
        up ({ 100, 224 }, 220, 200);
        // The second press starts a series of its own instead of raising the count, and both wait
        // side by side.
        EXPECT_EQ (recorder.take(), (Log { "started 1 @100", "started 1 @200" }));
        EXPECT_EQ (aggregator.getNumPendingDowns(), 2);
        clock.advance (200);
        EXPECT_EQ (recorder.take(), (Log { "confirmed 1 @100", "clicked 1 @120" }));
        clock.advance (100);
        EXPECT_EQ (recorder.take(), (Log { "confirmed 1 @200", "clicked 1 @220" }));
    }

    TEST_F (ClickAggregatorTest, DraggingConfirmsTheDownAtOnceAndTheClickFinishesAtTheRelease)
    {
        down ({ 100, 100 }, 0);
        // A drag that has not moved since its press is not passed on.
        aggregator.mouseDrag (makeMouseEvent (*component, { 100, 100 }, 10, { 100, 100 }, 0, false));
        drag ({ 140, 100 }, { 100, 100 }, 20, 0);
        drag ({ 180, 100 }, { 100, 100 }, 30, 0);
        // The first real drag settles the count, so the confirmation, with the stamp of the press,
        // comes before the drag itself. The second drag only adds its own entry.
        EXPECT_EQ (recorder.take(), (Log { "started 1 @0", "confirmed 1 @0", "dragged 1 @20", "dragged 1 @30" }));
        clock.advance (1000);
        EXPECT_TRUE (recorder.take().empty()) << "the window was stopped";
        // The release is 80 px from the press, far outside the capture radius, and still finishes
        // that press.
        aggregator.mouseUp (makeMouseEvent (*component, { 180, 100 }, 1000, { 100, 100 }, 0, true));
        EXPECT_EQ (recorder.take(), (Log { "clicked 1 @1000" }));
        EXPECT_EQ (aggregator.getNumPendingDowns(), 0);
    }

    TEST_F (ClickAggregatorTest, AHeldDownIsConfirmedByTheWindowAndFinishedByItsRelease)
    {
        down ({ 100, 100 }, 0);
        clock.advance (300);
        EXPECT_EQ (recorder.take(), (Log { "started 1 @0", "confirmed 1 @0" }));
        // Confirmed but not finished: the press stays pending because there is no release to
        // report yet.
        EXPECT_EQ (aggregator.getNumPendingDowns(), 1);
        // The clock is not advanced here; the release alone triggers the report.
        up ({ 100, 100 }, 2000, 0);
        EXPECT_EQ (recorder.take(), (Log { "clicked 1 @2000" }));
    }

    TEST_F (ClickAggregatorTest, AReleaseWithoutAPendingDownIsPassedOnUnchanged)
    {
        // No press came before, so the count of 3 goes through even though this aggregator groups
        // at most two.
        up ({ 100, 100 }, 50, 0, 3);
        EXPECT_EQ (recorder.take(), (Log { "clicked 3 @50" }));

        down ({ 100, 100 }, 100);
        up ({ 100, 100 }, 120, 100);
        // Ends the window, which reports the click and removes the pending press.
        clock.advance (300);
        recorder.take();
        // A late second release of the same press: its pending down is gone.
        up ({ 100, 100 }, 500, 100, 1);
        EXPECT_EQ (recorder.take(), (Log { "clicked 1 @500" }));
    }

    TEST_F (ClickAggregatorTest, APendingDownWhoseComponentIsDeletedGoesWithoutAReport)
    {
        down ({ 100, 100 }, 0);
        recorder.take();
        // The stored press event refers to this component, so the window's end must notice the
        // deletion instead of handing the event to the listeners.
        component.reset();
        clock.advance (300);
        EXPECT_TRUE (recorder.take().empty());
        EXPECT_EQ (aggregator.getNumPendingDowns(), 0);
    }

    TEST_F (ClickAggregatorTest, TheAggregatedEventCopiesEverythingButTheClickCount)
    {
        // Position and press position, and the two times, differ from each other, so a copy that
        // mixed them up would be caught. The fields of a MouseEvent are const, so changing the
        // click count takes a new event.
        const auto original = makeMouseEvent (*component, { 7, 9 }, 1234, { 3, 4 }, 1200, true, 1,
                                              juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        const auto copy = ConsecutiveClickAggregator::makeAggregatedEvent (original, 4);
        EXPECT_EQ (copy->getNumberOfClicks(), 4);
        EXPECT_EQ (copy->position, original.position);
        EXPECT_EQ (copy->mouseDownPosition, original.mouseDownPosition);
        EXPECT_EQ (copy->eventTime, original.eventTime);
        EXPECT_EQ (copy->mouseDownTime, original.mouseDownTime);
        EXPECT_EQ (copy->mods.getRawFlags(), original.mods.getRawFlags());
        EXPECT_EQ (copy->eventComponent, original.eventComponent);
        EXPECT_EQ (copy->originalComponent, original.originalComponent);
        // Set to true in the original, so losing the flag would turn a drag into a plain click.
        EXPECT_TRUE (copy->mouseWasDraggedSinceMouseDown());
        EXPECT_EQ (copy->source.getType(), original.source.getType());
    }
} // namespace
} // namespace tavrin
