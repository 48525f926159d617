/*
 * Records the path of each pointer from press to release and reports it to listeners. A track
 * starts on mouse down, later events are matched to it by input type, press time and press
 * position, and each adds to its length, speed and direction. Ended tracks stay in the list until
 * the last pointer is lifted, so that a gesture with several pointers can be merged into one mean
 * track.
 */
#include "ui-toolkit/PointerTracker.h"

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

    int largestIndex (const double (&values)[5])
    {
        int best = 0;

        // Only a strictly larger value replaces the best, so ties go to the lower index and all
        // zeros give 0.
        for (int k = 1; k < 5; ++k)
            if (values[k] > values[best])
                best = k;

        return best;
    }
} // namespace

PointerTrack::PointerTrack (juce::int64 timeMs, juce::Point<int> start, bool keepAll) : keepAllPoints (keepAll)
{
    points.push_back ({ timeMs, start });

    // Without the full history exactly two entries are kept, the first and the latest point. The
    // second starts as a copy, so addPoint() can overwrite the back without losing the start.
    if (! keepAllPoints)
        points.push_back ({ timeMs, start });
}

int PointerTrack::getInputType (const juce::MouseEvent& e)
{
    switch (e.source.getType())
    {
        case juce::MouseInputSource::InputSourceType::touch: return 1;
        case juce::MouseInputSource::InputSourceType::pen: return 2;
        case juce::MouseInputSource::InputSourceType::mouse:
        default: return 0;
    }
}

PointerTrack PointerTrack::fromMouseDown (const juce::MouseEvent& e, bool keepAll)
{
    PointerTrack track (e.eventTime.toMilliseconds(), e.getScreenPosition(), keepAll);
    track.inputType = getInputType (e);
    track.clickCount = e.getNumberOfClicks();
    track.modifierFlags = e.mods.getRawFlags();
    track.component = e.eventComponent;
    return track;
}

PointerTrack::TimedPoint PointerTrack::getFirstPoint() const
{
    return points.empty() ? TimedPoint {} : points.front();
}

PointerTrack::TimedPoint PointerTrack::getLastPoint() const
{
    return points.empty() ? TimedPoint {} : points.back();
}

void PointerTrack::addPoint (juce::int64 timeMs, juce::Point<int> position)
{
    if (points.empty())
    {
        *this = PointerTrack (timeMs, position, keepAllPoints);
        return;
    }

    const auto last = points.back();
    const auto a = distanceBetween (position, last.position);
    // Milliseconds become seconds, so the speed is in pixels per second: a step of (3, 4) in 10 ms
    // is 5 / 0.01 = 500.
    const auto dt = (double) (timeMs - last.timeMs) * 0.001;
    pathLength += a;

    if (a > 0.0)
    {
        direction = getDirectionOf (position.x - last.position.x, position.y - last.position.y);
        // Distance is totalled per direction, so a brief turn does not change the dominant
        // direction of a long stroke.
        directionDistance[direction] += a;

        // Two events with the same time stamp would divide by zero, so the earlier speed is kept.
        if (dt > 0.0)
            speed = a / dt;

        if (keepAllPoints)
            points.push_back ({ timeMs, position });
        else
            points.back() = { timeMs, position };
    }
    else if (dt > 0.2)
    {
        // The pointer rests.
        speed = 0.0;
    }
}

// Folds a track into a running mean, where index is the number of tracks already folded in. The
// calls must therefore come with index 0, 1, 2 and so on.
void PointerTrack::merge (PointerTrack& acc, const PointerTrack& track, int index)
{
    // A mean of nothing is the track itself; a track without points adds nothing.
    if (index <= 0 || ! acc.hasPoints())
    {
        acc = track;
        return;
    }

    if (! track.hasPoints())
        return;

    const auto e = 1.0 / index;
    // (acc + track * e) * f equals (acc * index + track) / (index + 1). With index 2, a mean of 30
    // and a new value of 60: (30 + 60 / 2) * 2 / 3 = 40, the mean of 30, 30 and 60.
    const auto f = (double) index / (index + 1);
    // Read before the distances are averaged below, as the comparison at the end needs the old
    // direction.
    const auto accDirectionBefore = acc.getDominantDirection();

    acc.clickCount = std::max (acc.clickCount, track.clickCount);
    acc.modifierFlags |= track.modifierFlags;
    // The mean counts as ended only if all the tracks in it have ended.
    acc.ended = acc.ended && track.ended;

    const auto first = acc.points.front();
    const auto last = acc.points.back();
    const auto trackFirst = track.points.front();
    const auto trackLast = track.points.back();

    // Positions are summed in double and truncated once, when the mean is formed below.
    const auto firstX = (first.position.x + trackFirst.position.x * e) * f;
    const auto firstY = (first.position.y + trackFirst.position.y * e) * f;
    const auto lastX = (last.position.x + trackLast.position.x * e) * f;
    const auto lastY = (last.position.y + trackLast.position.y * e) * f;

    // The mean keeps just a start and an end point, spanning from the earliest start to the latest
    // end.
    acc.points = { { std::min (first.timeMs, trackFirst.timeMs), { (int) firstX, (int) firstY } },
                   { std::max (last.timeMs, trackLast.timeMs), { (int) lastX, (int) lastY } } };

    acc.pathLength = (acc.pathLength + e * track.pathLength) * f;
    acc.speed = (acc.speed + e * track.speed) * f;

    for (int k = 0; k < 5; ++k)
        acc.directionDistance[k] = (e * track.directionDistance[k] + acc.directionDistance[k]) * f;

    acc.direction = largestIndex (acc.directionDistance);

    // Tracks that went different ways leave the mean without a direction.
    if (accDirectionBefore != track.getDominantDirection())
    {
        // All weight goes to slot 0, so getDominantDirection() gives 0. A later track with another
        // dominant direction differs from that again, so the mean stays without one.
        const double noDirectionDistances[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };
        std::copy (std::begin (noDirectionDistances), std::end (noDirectionDistances), acc.directionDistance);
    }
}

int PointerTrack::getDirectionOf (int dx, int dy)
{
    // The larger component decides, and a tie counts as horizontal. Screen y grows downwards, so
    // (2, -5) is up and (3, -3) is right.
    if (std::abs (dx) < std::abs (dy))
        return dy <= 0 ? up : down;

    return dx <= 0 ? left : right;
}

int PointerTrack::getDominantAxis (const PointerTrack& track)
{
    switch (track.getDominantDirection())
    {
        case left:
        case right: return horizontal;
        case up:
        case down: return vertical;
        default: return noAxis;
    }
}

int PointerTrack::getDominantDirection() const
{
    return largestIndex (directionDistance);
}

double PointerTrack::getLengthMm() const
{
    return pixelsToMillimetres (pathLength, getLastPoint().position);
}

double PointerTrack::getSpeedMmPerSecond() const
{
    return pixelsToMillimetres (speed, getLastPoint().position);
}

double PointerTrack::getMeanSpeedMmPerSecond() const
{
    const auto seconds = (double) (getLastPoint().timeMs - getFirstPoint().timeMs) * 0.001;

    // A press without movement has no duration, and dividing by it would be meaningless.
    if (seconds == 0.0)
        return 0.0;

    return pixelsToMillimetres (pathLength / seconds, getLastPoint().position);
}

PointerTracker::PointerTracker (bool keepAll) : keepAllPoints (keepAll)
{
}

PointerTracker::~PointerTracker() = default;

PointerTrack* PointerTracker::findTrack (const juce::MouseEvent& e)
{
    // Every event of a stroke carries the time and place of its press, which identify the track
    // even with several pointers down.
    const auto downTimeMs = e.mouseDownTime.toMilliseconds();
    const auto downPosition = e.getMouseDownScreenPosition();
    const auto inputType = PointerTrack::getInputType (e);

    for (auto& track : tracks)
    {
        if (track.ended || track.inputType != inputType)
            continue;

        const auto first = track.getFirstPoint();

        // The distance is truncated first, so anything below 3 pixels matches; the time must be
        // exactly equal.
        if (first.timeMs == downTimeMs && (int) distanceBetween (downPosition, first.position) <= 2)
            return &track;
    }

    return nullptr;
}

void PointerTracker::mouseDown (const juce::MouseEvent& e)
{
    tracks.push_back (PointerTrack::fromMouseDown (e, keepAllPoints));
    // Listeners get a copy, which stays valid even if the list of tracks changes during the
    // callback.
    const auto track = tracks.back();
    listeners.call ([this, &track] (Listener& l) { l.trackStarted (*this, track); });
}

void PointerTracker::mouseDrag (const juce::MouseEvent& e)
{
    // Events without a matching press, or after the track has ended, are ignored.
    if (auto* found = findTrack (e))
    {
        found->addPoint (e.eventTime.toMilliseconds(), e.getScreenPosition());
        const auto track = *found;
        listeners.call ([this, &track] (Listener& l) { l.trackMoved (*this, track); });
    }
}

void PointerTracker::mouseUp (const juce::MouseEvent& e)
{
    auto* found = findTrack (e);

    if (found == nullptr)
        return;

    found->addPoint (e.eventTime.toMilliseconds(), e.getScreenPosition());
    // Marked before the active tracks are counted below, so the last release brings the count to
    // zero.
    found->ended = true;
    const auto track = *found;
    listeners.call ([this, &track] (Listener& l) { l.trackEnded (*this, track); });

    if (getNumActiveTracks() == 0)
    {
        // Called before the list is cleared, so listeners can still ask for the merged track.
        listeners.call ([this] (Listener& l) { l.allTracksEnded (*this); });
        tracks.clear();
    }
}

int PointerTracker::getNumActiveTracks() const
{
    return (int) std::count_if (tracks.begin(), tracks.end(), [] (const PointerTrack& t) { return t.isActive(); });
}

PointerTrack PointerTracker::getMergedTrack() const
{
    PointerTrack merged (keepAllPoints);
    // Matters only when there are no tracks; otherwise the first merge replaces the whole object.
    merged.ended = true;

    for (size_t i = 0; i < tracks.size(); ++i)
        PointerTrack::merge (merged, tracks[i], (int) i);

    return merged;
}

juce::int64 PointerTracker::getLatestTimeMs() const
{
    // Stays 0 when no track has a point.
    juce::int64 latest = 0;

    for (const auto& track : tracks)
        if (track.hasPoints())
            latest = std::max (latest, track.getLatestTimeMs());

    return latest;
}
} // namespace tavrin
