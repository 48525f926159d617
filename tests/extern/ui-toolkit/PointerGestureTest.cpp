#include "GestureTestEvents.h"
#include "UiTestHarness.h"

#include "ui-toolkit/GestureClassifier.h"
#include "ui-toolkit/GestureClock.h"
#include "ui-toolkit/InputComposite.h"
#include "ui-toolkit/PointerTracker.h"
#include "ui-toolkit/ScreenUnits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin
{
namespace
{
    using test::farAway;
    using test::makeMouseEvent;
    using test::pixelsPerMm;

    struct TrackPoint
    {
        juce::int64 timeMs;
        int x, y;
    };

    using Track = std::vector<TrackPoint>;

    // A straight move in equal steps, starting with the press at `from`.
    Track line (juce::Point<int> from, juce::Point<int> step, int steps, int stepMs, juce::int64 startMs = 0)
    {
        Track t { { startMs, from.x, from.y } };

        for (int i = 1; i <= steps; ++i)
            t.push_back ({ startMs + (juce::int64) i * stepMs, from.x + step.x * i, from.y + step.y * i });

        return t;
    }

    Track append (Track t, const Track& more)
    {
        t.insert (t.end(), more.begin(), more.end());
        return t;
    }

    // Plays the tracks as mouse events in time order: a press at the first point, drags at the others
    // and a release at the last point.
    void play (PointerTracker& tracker, juce::Component& component, const std::vector<Track>& tracks)
    {
        struct Event
        {
            juce::int64 timeMs;
            int kind; // 0 down, 1 drag, 2 up
            size_t track;
            size_t point;
        };

        std::vector<Event> events;

        for (size_t t = 0; t < tracks.size(); ++t)
        {
            events.push_back ({ tracks[t].front().timeMs, 0, t, 0 });

            for (size_t p = 1; p < tracks[t].size(); ++p)
                events.push_back ({ tracks[t][p].timeMs, 1, t, p });

            events.push_back ({ tracks[t].back().timeMs, 2, t, tracks[t].size() - 1 });
        }

        std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) {
            return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.kind < b.kind;
        });

        for (const auto& e : events)
        {
            const auto& track = tracks[e.track];
            const auto& p = track[e.point];
            const juce::Point<int> down { track.front().x, track.front().y };
            const auto event = makeMouseEvent (component, { p.x, p.y }, p.timeMs, down, track.front().timeMs, e.kind != 0);

            if (e.kind == 0)
                tracker.mouseDown (event);
            else if (e.kind == 1)
                tracker.mouseDrag (event);
            else
                tracker.mouseUp (event);
        }
    }

    // 1 mm minimum distance, flings from 10 mm at 100 mm/s (50 mm/s upright), 2 mm pinch jitter.
    GestureClassifier::Settings testSettings()
    {
        GestureClassifier::Settings s;
        s.minDistanceMm = 1.0;
        s.flingDistanceMm = 10.0;
        s.flingSpeedMmPerSecond = 100.0;
        s.pinchJitterMm = 2.0;
        s.holdIntervalsMs = { 300, 500, 400 };
        return s;
    }

    struct GestureCase
    {
        const char* name;
        std::vector<Track> tracks;
        int expectedClass;
        int expectedDirection = PointerTrack::noDirection; // for drags and flings
        int expectedPinchAxis = PointerTrack::noAxis;      // for pinches
        double expectedPinchScale = 1.0;                   // for pinches
    };

    void PrintTo (const GestureCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Speeds and lengths at 11.81 px/mm. A fling needs o x l x 0.5 + (o + l) x 0.25 > 0.66, with l the
    // length ramp from 5 to 10 mm and o the speed ramp from S/2 to S, S = 100 mm/s sideways and 50 mm/s
    // up or down: in practice both ramps near 1.
    const std::vector<GestureCase> gestureCases {
        // 30 px per 100 ms = 25 mm/s over 90 px = 7.6 mm: o = 0.
        { "slowRightwardDragIsDirectional", { line ({ 0, 0 }, { 30, 0 }, 3, 100) }, GestureClassifier::directionalDrag,
          PointerTrack::right },
        // 60 px per 20 ms = 254 mm/s over 180 px = 15 mm: a fling once the length passes 10 mm, and the
        // fling's counter doubles past the drag's.
        { "fastLongRightwardSwipeIsFling", { line ({ 0, 0 }, { 60, 0 }, 3, 20) }, GestureClassifier::fling,
          PointerTrack::right },
        // The same swipe that then rests: the latest speed falls to 0 and the mean speed decides.
        { "swipeThatRestsIsJudgedByItsMeanSpeed",
          { append (line ({ 0, 0 }, { 60, 0 }, 3, 20), { { 400, 180, 0 } }) }, GestureClassifier::fling,
          PointerTrack::right },
        // 14 px per 20 ms = 59 mm/s over 182 px: o = 0.19 sideways, a drag ...
        { "moderateLeftwardSwipeIsADrag", { line ({ 0, 0 }, { -14, 0 }, 13, 20) }, GestureClassifier::directionalDrag,
          PointerTrack::left },
        // ... but upward it passes half the fling speed: o = 1.
        { "moderateUpwardSwipeIsAFling", { line ({ 0, 0 }, { 0, -14 }, 13, 20) }, GestureClassifier::fling,
          PointerTrack::up },
        // Short and fast: 3 steps of 30 px = 7.6 mm, l = 0.52, o = 1: 0.26 + 0.38 = 0.64, not above 0.66.
        { "shortFastSwipeIsADrag", { line ({ 0, 0 }, { 0, 30 }, 3, 10) }, GestureClassifier::directionalDrag,
          PointerTrack::down },
        // |dx| = |dy| counts as horizontal.
        { "diagonalDragCountsAsHorizontal", { line ({ 0, 0 }, { 10, 10 }, 5, 100) }, GestureClassifier::directionalDrag,
          PointerTrack::right },
        // 5 px in all, far below the 1 mm minimum: the hold of the classification never applies (its
        // undecided counter only grows through addElapsedTime), so the move is a drag at once.
        { "moveBelowTheMinimumDistanceIsStillADrag", { line ({ 0, 0 }, { 1, 0 }, 5, 50) },
          GestureClassifier::directionalDrag, PointerTrack::right },
        // A press and release without a move is never classified.
        { "releaseWithoutMoveStaysUndecided", { { { 0, 0, 0 } } }, GestureClassifier::undecided },
        // Fingers 100 px apart, each moving 6 px outward per 20 ms for 10 steps: counted once each has
        // moved more than 2 mm (24 px) from the mean start (50, 0), pinch time then outweighs the
        // undecided start. Scale (1 + 0 + 220) / (1 + 0 + 100).
        { "twoFingersApartSidewaysIsAPinch", { line ({ 0, 0 }, { -6, 0 }, 10, 20), line ({ 100, 0 }, { 6, 0 }, 10, 20) },
          GestureClassifier::pinch, PointerTrack::noDirection, PointerTrack::horizontal, 221.0 / 101.0 },
        // Upright fingers closing: the axis is vertical and the scale below 1: (1 + 40) / (1 + 160).
        { "twoFingersTogetherUprightIsAPinch",
          { line ({ 0, 0 }, { 0, 6 }, 10, 20), line ({ 0, 160 }, { 0, -6 }, 10, 20) }, GestureClassifier::pinch,
          PointerTrack::noDirection, PointerTrack::vertical, 41.0 / 161.0 },
        // One finger sideways, one upright: counted, but the axes differ.
        { "pinchOnTwoAxesHasNoAxis", { line ({ 0, 0 }, { -8, 0 }, 10, 20), line ({ 100, 100 }, { 0, 8 }, 10, 20) },
          GestureClassifier::pinch, PointerTrack::noDirection, PointerTrack::noAxis, 0.0 },
        // Opposite moves of 1 px per step never leave the jitter: no gesture.
        { "opposingJitterIsNoGesture", { line ({ 0, 0 }, { -1, 0 }, 10, 20), line ({ 100, 0 }, { 1, 0 }, 10, 20) },
          GestureClassifier::none },
    };

    struct Recorder : GestureClassifier::Listener
    {
        void gestureNotified (GestureClassifier&) override { ++notified; }
        void gestureHeld (GestureClassifier&) override { ++held; }
        void gestureUpdated (GestureClassifier& c) override { updates.push_back (c.getCurrentClass()); }
        void gestureEnded (GestureClassifier& c) override
        {
            ++ended;
            endClass = c.getCurrentClass();
            endDirection = c.getDirection();
            endPinchAxis = c.getPinchAxis();
            endPinchScale = c.getPinchScale();
            endTracks = c.getMaxSimultaneousTracks();
        }

        int notified = 0, held = 0, ended = 0;
        std::vector<int> updates;
        int endClass = -1, endDirection = -1, endPinchAxis = -1, endTracks = 0;
        double endPinchScale = 0.0;
    };

    class GestureClassification : public test::UiTest, public ::testing::WithParamInterface<GestureCase>
    {
    protected:
        GestureClassification() { component.setBounds (juce::Rectangle<int> (300, 300).withPosition (farAway)); }

        juce::Component component;
        ManualGestureClock clock;
        PointerTracker tracker;
        GestureClassifier classifier { tracker, testSettings(), clock };
        Recorder recorder;
    };

    TEST_P (GestureClassification, ClassifiesTheTracks)
    {
        const auto& c = GetParam();
        classifier.addListener (&recorder);
        play (tracker, component, c.tracks);

        ASSERT_EQ (recorder.ended, 1);
        EXPECT_EQ (recorder.endClass, c.expectedClass);
        EXPECT_EQ (recorder.endTracks, (int) c.tracks.size());
        EXPECT_EQ (recorder.held, 0);

        if (c.expectedClass == GestureClassifier::directionalDrag || c.expectedClass == GestureClassifier::fling)
        {
            EXPECT_EQ (recorder.endDirection, c.expectedDirection);
        }

        if (c.expectedClass == GestureClassifier::pinch)
        {
            EXPECT_EQ (recorder.endPinchAxis, c.expectedPinchAxis);

            if (c.expectedPinchScale > 0.0)
            {
                EXPECT_NEAR (recorder.endPinchScale, c.expectedPinchScale, 1.0e-12);
            }
        }

        // The start is always reported (as undecided), a move only once it is decided.
        ASSERT_FALSE (recorder.updates.empty());
        EXPECT_EQ (recorder.updates.front(), GestureClassifier::undecided);
        EXPECT_TRUE (std::none_of (recorder.updates.begin() + 1, recorder.updates.end(),
                                   [] (int k) { return k == GestureClassifier::undecided; }));

        // All tracks ended: everything is reset.
        EXPECT_EQ (classifier.getCurrentClass(), GestureClassifier::none);
        EXPECT_EQ (classifier.getPinchScale(), 1.0);
        EXPECT_EQ (classifier.getDirection(), 0);
        for (int k = 0; k < GestureClassifier::numClasses; ++k)
            EXPECT_EQ (classifier.getCounter (k), 0) << "counter " << k;
        EXPECT_TRUE (tracker.getTracks().empty());
    }

    INSTANTIATE_TEST_SUITE_P (Tracks, GestureClassification, ::testing::ValuesIn (gestureCases),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    using PointerGestureTest = test::UiTest;

    TEST_F (PointerGestureTest, APressHeldStillPastItsIntervalIsHeldAndAMoveBeforeItIsNot)
    {
        juce::Component component;
        component.setBounds (juce::Rectangle<int> (100, 100).withPosition (farAway));
        ManualGestureClock clock;
        PointerTracker tracker;
        GestureClassifier classifier (tracker, testSettings(), clock);
        Recorder recorder;
        classifier.addListener (&recorder);

        tracker.mouseDown (makeMouseEvent (component, { 10, 10 }, 0, { 10, 10 }, 0));
        clock.advance (299);
        EXPECT_EQ (recorder.held, 0);
        clock.advance (1);
        EXPECT_EQ (recorder.held, 1);
        EXPECT_TRUE (classifier.isHeld());
        clock.advance (1000);
        EXPECT_EQ (recorder.held, 1) << "the hold timer runs once";
        tracker.mouseUp (makeMouseEvent (component, { 10, 10 }, 1300, { 10, 10 }, 0));
        EXPECT_FALSE (classifier.isHeld());
        EXPECT_EQ (clock.getNumRunningTimers(), 0);

        // A move decides the class before the interval ends: no hold.
        tracker.mouseDown (makeMouseEvent (component, { 10, 10 }, 2000, { 10, 10 }, 2000));
        tracker.mouseDrag (makeMouseEvent (component, { 40, 10 }, 2100, { 10, 10 }, 2000, true));
        clock.advance (1000);
        EXPECT_EQ (recorder.held, 1);
        EXPECT_EQ (classifier.getCurrentClass(), GestureClassifier::directionalDrag);
        tracker.mouseUp (makeMouseEvent (component, { 40, 10 }, 2100, { 10, 10 }, 2000, true));

        classifier.notifyGesture();
        EXPECT_EQ (recorder.notified, 1);
    }

    TEST_F (PointerGestureTest, UndecidedTimeAddedByTheCallerHoldsTheClassBelowTheMinimumDistance)
    {
        juce::Component component;
        component.setBounds (juce::Rectangle<int> (100, 100).withPosition (farAway));
        ManualGestureClock clock;
        PointerTracker tracker;
        GestureClassifier classifier (tracker, testSettings(), clock);

        // The undecided counter only grows through the caller's entry, here with the time up to a second
        // press; with it leading, moves that stay below 1 mm leave the class alone ...
        tracker.mouseDown (makeMouseEvent (component, { 10, 10 }, 0, { 10, 10 }, 0));
        tracker.mouseDown (makeMouseEvent (component, { 60, 10 }, 50, { 60, 10 }, 50));
        classifier.addElapsedTime (GestureClassifier::undecided);
        EXPECT_EQ (classifier.getCounter (GestureClassifier::undecided), 50);

        tracker.mouseDrag (makeMouseEvent (component, { 15, 10 }, 100, { 10, 10 }, 0, true));
        EXPECT_EQ (classifier.getCurrentClass(), GestureClassifier::undecided);
        EXPECT_EQ (classifier.getLeadingClass(), GestureClassifier::undecided);

        // ... and the first move past it is classified (the fingers part by less than the jitter: no
        // gesture), which clears the undecided time.
        tracker.mouseDrag (makeMouseEvent (component, { 30, 10 }, 200, { 10, 10 }, 0, true));
        EXPECT_EQ (classifier.getCurrentClass(), GestureClassifier::none);
        EXPECT_EQ (classifier.getCounter (GestureClassifier::undecided), 0);
        EXPECT_EQ (classifier.getCounter (GestureClassifier::none), 150);
    }

    TEST_F (PointerGestureTest, TheManualClockRunsDueTimersInTimeOrderAndSurvivesCallbacksThatDeleteTimers)
    {
        ManualGestureClock clock;
        std::vector<std::string> log;
        std::unique_ptr<GestureClock::Timer> slow, fast;
        slow = clock.createTimer ([&] { log.push_back ("slow@" + std::to_string (clock.getTimeMs())); });
        fast = clock.createTimer ([&] {
            log.push_back ("fast@" + std::to_string (clock.getTimeMs()));
            if (clock.getTimeMs() >= 60)
                slow.reset();
        });

        slow->start (50);
        fast->start (20);
        clock.advance (100);
        // Repeating until stopped, as juce::Timer; the fast one deletes the slow one at 60.
        EXPECT_EQ (log, (std::vector<std::string> { "fast@20", "fast@40", "slow@50", "fast@60", "fast@80", "fast@100" }));
        EXPECT_EQ (clock.getNumRunningTimers(), 1);
        fast->stop();
        EXPECT_FALSE (fast->isRunning());
        clock.advance (100);
        EXPECT_EQ (log.size(), 6u);
    }

    TEST_F (PointerGestureTest, StepDirections)
    {
        struct Case
        {
            int dx, dy, direction;
        };

        for (const auto& c : { Case { 0, -5, PointerTrack::up }, Case { 0, 5, PointerTrack::down },
                               Case { -5, 0, PointerTrack::left }, Case { 5, 0, PointerTrack::right },
                               Case { 4, 4, PointerTrack::right }, Case { -4, 4, PointerTrack::left },
                               Case { 4, -4, PointerTrack::right }, Case { 3, -4, PointerTrack::up },
                               Case { 0, 0, PointerTrack::left } })
            EXPECT_EQ (PointerTrack::getDirectionOf (c.dx, c.dy), c.direction) << c.dx << ", " << c.dy;
    }

    TEST_F (PointerGestureTest, TracksSumTheirStepsAndKeepTheirLatestSpeed)
    {
        for (const bool keepAll : { false, true })
        {
            PointerTrack t (1000, { 0, 0 }, keepAll);
            EXPECT_EQ (t.points.size(), keepAll ? 1u : 2u);

            t.addPoint (1100, { 30, 40 });  // 50 px down in 0.1 s
            t.addPoint (1150, { 30, 40 });  // rests 50 ms: speed kept
            EXPECT_DOUBLE_EQ (t.speed, 500.0);
            t.addPoint (1350, { 30, 40 });  // rests 0.25 s since its latest point: speed 0
            EXPECT_DOUBLE_EQ (t.speed, 0.0);
            t.addPoint (1400, { 0, 40 });   // 30 px left, 0.3 s after the latest stored point

            EXPECT_DOUBLE_EQ (t.pathLength, 80.0);
            EXPECT_DOUBLE_EQ (t.directionDistance[PointerTrack::down], 50.0);
            EXPECT_DOUBLE_EQ (t.directionDistance[PointerTrack::left], 30.0);
            EXPECT_EQ (t.direction, PointerTrack::left);
            EXPECT_EQ (t.getDominantDirection(), PointerTrack::down);
            EXPECT_EQ (PointerTrack::getDominantAxis (t), PointerTrack::vertical);
            EXPECT_DOUBLE_EQ (t.speed, 100.0);
            EXPECT_EQ (t.points.size(), keepAll ? 3u : 2u) << "points at rest are not stored";
            EXPECT_EQ (t.getFirstPoint().timeMs, 1000);
            EXPECT_EQ (t.getLatestTimeMs(), 1400);
            EXPECT_EQ (t.getLastPoint().position, juce::Point<int> (0, 40));
        }
    }

    TEST_F (PointerGestureTest, MergingFormsTheMeanTrackAndOpposingTracksHaveNoDirection)
    {
        PointerTrack a (100, { 0, 0 }, false);
        a.addPoint (200, { 40, 0 });
        a.clickCount = 1;
        a.modifierFlags = 1;
        a.ended = true;

        PointerTrack b (50, { 100, 10 }, false);
        b.addPoint (300, { 60, 10 });
        b.clickCount = 2;
        b.modifierFlags = 4;

        PointerTrack same (120, { 0, 100 }, false);
        same.addPoint (250, { 20, 100 });

        PointerTrack mean;
        PointerTrack::merge (mean, a, 0);
        PointerTrack::merge (mean, same, 1);
        EXPECT_EQ (mean.getDominantDirection(), PointerTrack::right);
        EXPECT_DOUBLE_EQ (mean.pathLength, 30.0);
        EXPECT_DOUBLE_EQ (mean.directionDistance[PointerTrack::right], 30.0);

        PointerTrack opposed;
        PointerTrack::merge (opposed, a, 0);
        PointerTrack::merge (opposed, b, 1);
        EXPECT_EQ (opposed.getDominantDirection(), PointerTrack::noDirection);
        EXPECT_EQ (PointerTrack::getDominantAxis (opposed), PointerTrack::noAxis);
        EXPECT_EQ (opposed.clickCount, 2);
        EXPECT_EQ (opposed.modifierFlags, 5);
        EXPECT_FALSE (opposed.ended);
        EXPECT_DOUBLE_EQ (opposed.pathLength, 40.0);
        ASSERT_EQ (opposed.points.size(), 2u);
        EXPECT_EQ (opposed.getFirstPoint().timeMs, 50);
        EXPECT_EQ (opposed.getFirstPoint().position, juce::Point<int> (50, 5));
        EXPECT_EQ (opposed.getLatestTimeMs(), 300);
        EXPECT_EQ (opposed.getLastPoint().position, juce::Point<int> (50, 5));
    }

    TEST_F (PointerGestureTest, TheTrackerMatchesEventsToTracksByTheirPress)
    {
        juce::Component component;
        component.setBounds (juce::Rectangle<int> (100, 100).withPosition (farAway));
        PointerTracker tracker;

        struct Listener : PointerTracker::Listener
        {
            void trackStarted (PointerTracker&, const PointerTrack&) override { log += "s"; }
            void trackMoved (PointerTracker&, const PointerTrack&) override { log += "m"; }
            void trackEnded (PointerTracker&, const PointerTrack&) override { log += "e"; }
            void allTracksEnded (PointerTracker& t) override { log += "A" + std::to_string (t.getTracks().size()); }
            std::string log;
        } listener;

        tracker.addListener (&listener);
        tracker.mouseDown (makeMouseEvent (component, { 10, 10 }, 0, { 10, 10 }, 0));
        tracker.mouseDown (makeMouseEvent (component, { 60, 10 }, 5, { 60, 10 }, 5));
        EXPECT_EQ (tracker.getTracks().front().getFirstPoint().position, farAway + juce::Point<int> (10, 10));

        // Pressed 2 px away: still the first track; 3 px away or at another time: no track.
        tracker.mouseDrag (makeMouseEvent (component, { 20, 10 }, 10, { 12, 10 }, 0, true));
        tracker.mouseDrag (makeMouseEvent (component, { 30, 10 }, 10, { 13, 10 }, 0, true));
        tracker.mouseDrag (makeMouseEvent (component, { 30, 10 }, 10, { 10, 10 }, 1, true));
        EXPECT_EQ (tracker.getTracks()[0].pathLength, 10.0);
        EXPECT_EQ (tracker.getTracks()[1].pathLength, 0.0);

        tracker.mouseUp (makeMouseEvent (component, { 20, 10 }, 20, { 10, 10 }, 0, true));
        EXPECT_EQ (tracker.getNumActiveTracks(), 1);
        // An ended track takes no more events.
        tracker.mouseUp (makeMouseEvent (component, { 25, 10 }, 25, { 10, 10 }, 0, true));
        tracker.mouseUp (makeMouseEvent (component, { 60, 10 }, 30, { 60, 10 }, 5));
        EXPECT_EQ (listener.log, "ssmeeA2");
        EXPECT_TRUE (tracker.getTracks().empty());
    }

    TEST_F (PointerGestureTest, MillimetresAwayFromEveryDisplayUse300DotsPerInch)
    {
        EXPECT_DOUBLE_EQ (pixelsToMillimetres (300.0, farAway), 25.4);
        EXPECT_DOUBLE_EQ (millimetresToPixels (25.4, farAway), 300.0);
        EXPECT_NEAR (millimetresToPixels (1.0, farAway), pixelsPerMm, 1.0e-12);

        // On a display (under a test X server), its own resolution and scale.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        if (display != nullptr && display->dpi > 0.0)
        {
            const auto inside = display->totalArea.getCentre();
            EXPECT_NEAR (pixelsToMillimetres (100.0, inside), 100.0 * 25.4 * display->scale / display->dpi, 1.0e-9);
            EXPECT_NEAR (millimetresToPixels (pixelsToMillimetres (37.0, inside), inside), 37.0, 1.0e-9);
        }
    }

    TEST_F (PointerGestureTest, FlingNeedsLengthAndSpeedTogether)
    {
        GestureClassifier::Settings s = testSettings();
        PointerTracker tracker;
        ManualGestureClock clock;
        GestureClassifier classifier (tracker, s, clock);

        struct Case
        {
            double lengthMm, speedMmPerSecond;
            int direction;
            bool fling;
        };

        // l and o ramp from D/2 to D and from S/2 to S; fling when o l / 2 + (o + l) / 4 > 0.66.
        for (const auto& c : { Case { 10, 100, PointerTrack::right, true }, Case { 10, 99, PointerTrack::right, true },
                               Case { 10, 60, PointerTrack::right, false }, // o = 0.2: 0.1 + 0.3
                               Case { 7.5, 100, PointerTrack::right, false }, // l = 0.5: 0.25 + 0.375
                               Case { 9, 90, PointerTrack::right, true },    // 0.32 + 0.4
                               Case { 10, 50, PointerTrack::up, true },      // upright S = 50
                               Case { 10, 30, PointerTrack::down, false },   // o = 0.2
                               Case { 4, 1000, PointerTrack::left, false } })
        {
            PointerTrack t (0, farAway, false);
            t.direction = c.direction;
            t.pathLength = c.lengthMm * pixelsPerMm;
            t.speed = c.speedMmPerSecond * pixelsPerMm;
            EXPECT_EQ (classifier.isFling (t), c.fling) << c.lengthMm << " mm at " << c.speedMmPerSecond << " mm/s";
        }

        // Without a latest speed: the mean over the track's time (1 s here).
        PointerTrack resting (0, farAway, false);
        resting.addPoint (1000, farAway + juce::Point<int> (juce::roundToInt (12 * pixelsPerMm), 0));
        resting.speed = 0.0;
        EXPECT_FALSE (classifier.isFling (resting)); // 12 mm/s
        PointerTrack quick (0, farAway, false);
        quick.addPoint (100, farAway + juce::Point<int> (juce::roundToInt (12 * pixelsPerMm), 0));
        quick.speed = 0.0;
        EXPECT_TRUE (classifier.isFling (quick)); // 120 mm/s over 12 mm
        EXPECT_TRUE (classifier.isBelowMinimumDistance (PointerTrack (0, farAway, false)));
        EXPECT_FALSE (classifier.isBelowMinimumDistance (quick));
    }

    TEST_F (PointerGestureTest, TheRecogniserReportsItsFirstAccumulatorOnTimeAndFinishesWhenNoTrackIsActive)
    {
        PointerTracker tracker;
        ManualGestureClock clock;
        TrackAccumulatorRecogniser recogniser (tracker, 200, clock);

        struct Listener : TrackAccumulatorRecogniser::Listener
        {
            void accumulatorTimedOut (int first, int second, const PointerTrack& t) override
            {
                timedOut.push_back ({ first, second, t.pathLength });
            }
            void accumulatorsFinished (int first, int second, const PointerTrack& a, const PointerTrack&) override
            {
                finished.push_back ({ first, second, a.pathLength });
            }
            struct Report
            {
                int first, second;
                double length;
            };
            std::vector<Report> timedOut, finished;
        } listener;

        recogniser.addListener (&listener);
        PointerTrack a (0, { 0, 0 }, false), b (0, { 0, 0 }, false);
        a.addPoint (10, { 30, 0 });
        b.addPoint (10, { 10, 0 });

        recogniser.addToFirst (a);
        clock.advance (100);
        recogniser.addToFirst (b); // the timer keeps its start
        recogniser.addToSecond (a);
        EXPECT_EQ (recogniser.getCount (0), 2);
        EXPECT_DOUBLE_EQ (recogniser.getAccumulator (0).pathLength, 20.0);
        clock.advance (99);
        EXPECT_TRUE (listener.timedOut.empty());
        clock.advance (1);
        ASSERT_EQ (listener.timedOut.size(), 1u);
        EXPECT_EQ (listener.timedOut[0].first, 2);
        EXPECT_EQ (listener.timedOut[0].second, 1);
        EXPECT_DOUBLE_EQ (listener.timedOut[0].length, 20.0);
        ASSERT_EQ (listener.finished.size(), 1u) << "no track is active";
        EXPECT_EQ (recogniser.getCount (0), 0);
        EXPECT_EQ (recogniser.getCount (1), 0);
        EXPECT_FALSE (recogniser.getAccumulator (0).hasPoints());

        // While a pointer is down, the time-out does not finish.
        juce::Component component;
        component.setBounds (juce::Rectangle<int> (100, 100).withPosition (farAway));
        tracker.mouseDown (makeMouseEvent (component, { 10, 10 }, 0, { 10, 10 }, 0));
        recogniser.addToFirst (a);
        clock.advance (200);
        EXPECT_EQ (listener.timedOut.size(), 2u);
        EXPECT_EQ (listener.finished.size(), 1u);
        recogniser.finish();
        EXPECT_EQ (listener.finished.size(), 2u);
        EXPECT_FALSE (recogniser.isTimerRunning());
    }

    TEST_F (PointerGestureTest, TheInputCompositeSetsEachMemberForTheInputTypeBeforeForwardingThePress)
    {
        struct Member : juce::MouseListener
        {
            void mouseDown (const juce::MouseEvent&) override { log.push_back ("down " + std::to_string (option)); }
            void mouseDrag (const juce::MouseEvent&) override { log.push_back ("drag"); }
            void mouseUp (const juce::MouseEvent&) override { log.push_back ("up"); }
            int option = -1;
            std::vector<std::string> log;
        } first, second;

        InputComposite composite ({ &first, [&first] (int v) { first.option = v; } },
                                  { &second, [&second] (int v) { second.option = v; } }, { 250, 600, 400 });
        juce::Component component;
        composite.mouseDown (makeMouseEvent (component, { 1, 1 }, 0, { 1, 1 }, 0));
        composite.mouseDrag (makeMouseEvent (component, { 5, 1 }, 10, { 1, 1 }, 0, true));
        composite.mouseUp (makeMouseEvent (component, { 5, 1 }, 20, { 1, 1 }, 0, true));
        const std::vector<std::string> expected { "down 250", "drag", "up" };
        EXPECT_EQ (first.log, expected);
        EXPECT_EQ (second.log, expected);

        composite.setEnabled (false);
        composite.mouseDown (makeMouseEvent (component, { 1, 1 }, 30, { 1, 1 }, 30));
        EXPECT_EQ (first.log.size(), 3u);

        SingleInputComposite single (first);
        single.mouseUp (makeMouseEvent (component, { 1, 1 }, 40, { 1, 1 }, 30));
        single.setEnabled (false);
        single.mouseUp (makeMouseEvent (component, { 1, 1 }, 50, { 1, 1 }, 30));
        EXPECT_EQ (first.log.back(), "up");
        EXPECT_EQ (first.log.size(), 4u);
    }
} // namespace
} // namespace tavrin
