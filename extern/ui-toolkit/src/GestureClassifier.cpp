/*
 * Sorts pointer tracks into one gesture class by letting the classes compete for time: a
 * classified move credits the time since the last credit to one counter, and the class with the
 * largest counter leads. The first track starts a gesture and the hold timer, moves go through
 * classify(), and the end of all tracks informs the listeners before the state is cleared. The
 * hold timer reports a hold only if the gesture is still undecided when it fires.
 * TrackAccumulatorRecogniser works apart from this: it merges tracks into two accumulators,
 * reports them on a timeout and empties them when it finishes.
 */
#include "ui-toolkit/GestureClassifier.h"

#include "ui-toolkit/ScreenUnits.h"

#include <algorithm>
#include <cmath>

namespace tavrin
{
namespace
{
    double distanceBetween (juce::Point<int> a, juce::Point<int> b)
    {
        return std::hypot ((double) a.x - b.x, (double) a.y - b.y);
    }

    // 0 at or below lo, 1 at or above hi, linear between; a step at hi when the two meet (a zero
    // threshold), where the division would give no number.
    double ramp (double x, double lo, double hi)
    {
        if (! (hi > lo))
            return x >= hi ? 1.0 : 0.0;

        return std::clamp ((x - lo) / (hi - lo), 0.0, 1.0);
    }
} // namespace

GestureClassifier::GestureClassifier (PointerTracker& trackerToUse, const Settings& settingsToUse, GestureClock& clock)
    : tracker (trackerToUse), settings (settingsToUse), holdTimer (clock.createTimer ([this] { holdTimerCallback(); }))
{
    tracker.addListener (this);
}

// The tracker must outlive this object, as it is still used here.
GestureClassifier::~GestureClassifier()
{
    tracker.removeListener (this);
}

void GestureClassifier::notifyGesture()
{
    listeners.call ([this] (Listener& l) { l.gestureNotified (*this); });
}

// Out-of-range types are ignored. The interval is read when a gesture starts, so a change does not
// affect a hold timer that is already running.
void GestureClassifier::setHoldIntervalMs (int type, int milliseconds)
{
    if (type >= 0 && type < (int) settings.holdIntervalsMs.size())
        settings.holdIntervalsMs[(size_t) type] = milliseconds;
}

int GestureClassifier::getLeadingClass() const noexcept
{
    // max_element returns the first of equal maxima, so a tie goes to the lower class number and
    // all-zero counters give 0.
    return (int) (std::max_element (counters.begin(), counters.end()) - counters.begin());
}

juce::int64 GestureClassifier::getCounter (int gestureClass) const noexcept
{
    return gestureClass >= 0 && gestureClass < numClasses ? counters[(size_t) gestureClass] : 0;
}

void GestureClassifier::addElapsedTime (int counter)
{
    // Leaving here keeps lastUpdateMs as it was, so the uncredited time goes to the next valid
    // class.
    if (counter < 0 || counter >= numClasses)
        return;

    const auto now = tracker.getLatestTimeMs();
    // With lastUpdateMs at 100 and the latest time at 130, the counter grows by 30.
    counters[(size_t) counter] += now - lastUpdateMs;

    if (getLeadingClass() != undecided)
        counters[undecided] = 0;

    lastUpdateMs = now;
}

bool GestureClassifier::isBelowMinimumDistance (const PointerTrack& track) const
{
    return pixelsToMillimetres (track.pathLength, track.getLastPoint().position) < settings.minDistanceMm;
}

bool GestureClassifier::isFling (const PointerTrack& track) const
{
    // Horizontal flings need the full speed, vertical ones half.
    auto s = settings.flingSpeedMmPerSecond;

    if (track.direction != PointerTrack::left && track.direction != PointerTrack::right)
        s *= 0.5;

    auto v = track.getSpeedMmPerSecond();

    // A speed of exactly 0 is replaced by the track's mean speed, so it does not by itself rule
    // out a fling.
    if (v == 0.0)
        v = track.getMeanSpeedMmPerSecond();

    const auto d = settings.flingDistanceMm;
    const auto l = ramp (track.getLengthMm(), d / 2, d);
    const auto o = ramp (v, s / 2, s);
    // Neither length nor speed is enough alone: 1 and 0 give 0.25. With one at 1, the other at 0.5
    // gives 0.625 and fails, while 0.6 gives 0.7 and passes.
    return o * l * 0.5 + (o + l) * 0.25 > 0.66;
}

void GestureClassifier::trackStarted (PointerTracker&, const PointerTrack& track)
{
    // Updated before the return below, so that tracks joining a running gesture count as well.
    maxSimultaneousTracks = std::max (maxSimultaneousTracks, tracker.getNumActiveTracks());

    if (tracker.getTracks().size() != 1)
        return;

    currentClass = undecided;
    clickCount = track.clickCount;
    inputType = track.inputType;
    component = track.component;
    startPosition = track.getFirstPoint().position;
    modifierFlags = track.modifierFlags;
    lastUpdateMs = track.getFirstPoint().timeMs;

    listeners.call ([this] (Listener& l) { l.gestureUpdated (*this); });
    // The clamp keeps the index within 0 to 2, so holdIntervalsMs needs at least three entries.
    holdTimer->start (settings.holdIntervalsMs[(size_t) std::clamp (inputType, 0, 2)]);
}

void GestureClassifier::trackMoved (PointerTracker&, const PointerTrack&)
{
    classify();

    if (currentClass != undecided)
        listeners.call ([this] (Listener& l) { l.gestureUpdated (*this); });
}

void GestureClassifier::classify()
{
    const auto& tracks = tracker.getTracks();

    // The hold below the minimum distance: counter 1 only grows through addElapsedTime, so a
    // classification of moves alone never stops here.
    if (getLeadingClass() == undecided
        && std::all_of (tracks.begin(), tracks.end(), [this] (const PointerTrack& t) { return isBelowMinimumDistance (t); }))
        return;

    const auto merged = tracker.getMergedTrack();
    int b = none;

    if (merged.getDominantDirection() != PointerTrack::noDirection)
    {
        dominantDirection = merged.getDominantDirection();
        // One track that is not a fling makes the whole movement a drag.
        b = std::all_of (tracks.begin(), tracks.end(), [this] (const PointerTrack& t) { return isFling (t); })
                ? fling
                : directionalDrag;
    }
    else
    {
        b = testPinch (merged);
    }

    addElapsedTime (b);

    // A drag and a fling compete: the one seen now takes the other's time.
    if (b == directionalDrag)
    {
        // With 10 ms on the drag and 30 ms on the fling, the drag ends at 40 and the fling at 0,
        // so earlier fling time cannot outweigh the drag.
        counters[directionalDrag] += counters[fling];
        counters[fling] = 0;
    }
    else if (b == fling)
    {
        counters[fling] *= 2;
        counters[directionalDrag] = 0;
    }

    currentClass = getLeadingClass();
    lastPosition = merged.getLastPoint().position;
}

// Measures how far each track moved towards or away from the merged starting point, and ignores
// changes within the jitter limit. One track beyond it is enough for a pinch. There must be at
// least one track, since the first serves as the reference for axis and spread.
int GestureClassifier::testPinch (const PointerTrack& merged)
{
    const auto& tracks = tracker.getTracks();
    const auto reference = merged.getFirstPoint().position;
    const auto& firstTrack = tracks.front();

    pinchAxis = PointerTrack::getDominantAxis (firstTrack);
    double lastSpread = 0.0;
    double firstSpread = 0.0;
    bool anyCounted = false;

    for (const auto& track : tracks)
    {
        const auto change = distanceBetween (track.getLastPoint().position, reference)
                            - distanceBetween (track.getFirstPoint().position, reference);

        if (! (std::abs (pixelsToMillimetres (change, reference)) > settings.pinchJitterMm))
            continue;

        anyCounted = true;

        // Once set to noAxis it stays so, whatever axis later tracks have.
        if (PointerTrack::getDominantAxis (track) != pinchAxis)
            pinchAxis = PointerTrack::noAxis;

        lastSpread += (int) distanceBetween (track.getLastPoint().position, firstTrack.getLastPoint().position);
        firstSpread += (int) distanceBetween (track.getFirstPoint().position, firstTrack.getFirstPoint().position);
    }

    // The 1 added to both sums prevents a division by zero when the tracks start at one point.
    // Spreads of 99 at first and 199 at last give 200 / 100 = 2.0.
    pinchScale = anyCounted ? (1.0 + lastSpread) / (1.0 + firstSpread) : 1.0;
    return anyCounted ? pinch : none;
}

void GestureClassifier::holdTimerCallback()
{
    // Timers repeat until stopped, and a hold is to be reported once.
    holdTimer->stop();

    if (currentClass == undecided)
    {
        held = true;
        listeners.call ([this] (Listener& l) { l.gestureHeld (*this); });
    }
}

void GestureClassifier::allTracksEnded (PointerTracker&)
{
    holdTimer->stop();
    // Listeners are called before reset(), so they can still read the finished gesture's values.
    listeners.call ([this] (Listener& l) { l.gestureEnded (*this); });
    reset();
}

void GestureClassifier::reset()
{
    // With none instead of undecided, holdTimerCallback() reports nothing between gestures.
    currentClass = none;
    held = false;
    maxSimultaneousTracks = 0;
    clickCount = 0;
    inputType = 0;
    component = nullptr;
    startPosition = {};
    modifierFlags = 0;
    pinchScale = 1.0;
    dominantDirection = PointerTrack::noDirection;
    counters.fill (0);
}

TrackAccumulatorRecogniser::TrackAccumulatorRecogniser (PointerTracker& trackerToUse, int interval, GestureClock& clock)
    : tracker (trackerToUse), intervalMs (interval), timer (clock.createTimer ([this] { timerCallback(); }))
{
}

void TrackAccumulatorRecogniser::addToFirst (const PointerTrack& track)
{
    // The count goes in before it is incremented: it tells merge how many tracks the accumulator
    // already holds.
    PointerTrack::merge (accumulators[0], track, counts[0]);
    ++counts[0];

    // A running timer is not restarted, so further tracks do not postpone the timeout.
    // addToSecond() never starts it.
    if (! timer->isRunning())
        timer->start (intervalMs);
}

void TrackAccumulatorRecogniser::addToSecond (const PointerTrack& track)
{
    PointerTrack::merge (accumulators[1], track, counts[1]);
    ++counts[1];
}

void TrackAccumulatorRecogniser::timerCallback()
{
    timer->stop();
    listeners.call ([this] (Listener& l) { l.accumulatorTimedOut (counts[0], counts[1], accumulators[0]); });

    // While tracks are still active, the accumulators are kept and finish() is left to a later
    // call.
    if (tracker.getNumActiveTracks() == 0)
        finish();
}

void TrackAccumulatorRecogniser::finish()
{
    timer->stop();
    listeners.call ([this] (Listener& l) {
        l.accumulatorsFinished (counts[0], counts[1], accumulators[0], accumulators[1]);
    });
    // Cleared only after the listeners have received the values.
    counts = {};
    accumulators = {};
}
} // namespace tavrin
