#pragma once

#include "JuceHeaders.h"

#include <vector>

namespace tavrin
{
// The path of one pressed pointer in desktop coordinates: its length, the distance moved in each of four
// directions, the speed of its latest step and its points (every point, or only the first and the
// latest). Copyable; message thread only (it holds a component pointer).
struct PointerTrack
{
    enum Direction : int
    {
        noDirection = 0,
        up = 1,
        down = 2,
        left = 3,
        right = 4
    };

    enum Axis : int
    {
        noAxis = 0,
        horizontal = 1,
        vertical = 2
    };

    struct TimedPoint
    {
        juce::int64 timeMs = 0;
        juce::Point<int> position;
    };

    // A track without points, as the accumulators start.
    PointerTrack() = default;
    explicit PointerTrack (bool keepAllPointsToUse) : keepAllPoints (keepAllPointsToUse) {}

    // A track started at the point: two equal points when only the first and the latest are kept.
    PointerTrack (juce::int64 timeMs, juce::Point<int> start, bool keepAllPoints);

    // The track of a mouse-down: its time and desktop position, input type, clicks, modifiers, component.
    static PointerTrack fromMouseDown (const juce::MouseEvent& event, bool keepAllPoints);

    // 0 mouse, 1 touch, 2 pen.
    static int getInputType (const juce::MouseEvent& event);

    void addPoint (juce::int64 timeMs, juce::Point<int> position);

    // Folds track number `index` into the running mean `accumulator` of tracks 0 .. index - 1.
    static void merge (PointerTrack& accumulator, const PointerTrack& track, int index);

    // The direction of a step; |dx| = |dy| counts as horizontal, a zero step as left.
    static int getDirectionOf (int dx, int dy);

    // Axis of the direction with the largest distance (ties to the lower index).
    static int getDominantAxis (const PointerTrack& track);

    // Index of the largest direction distance, the first on ties.
    int getDominantDirection() const;

    bool hasPoints() const noexcept { return ! points.empty(); }
    TimedPoint getFirstPoint() const;
    TimedPoint getLastPoint() const;
    juce::int64 getLatestTimeMs() const { return getLastPoint().timeMs; }

    // Converted at the latest point.
    double getLengthMm() const;
    double getSpeedMmPerSecond() const;
    // pathLength over the time from the first to the latest point; 0 when that time is 0.
    double getMeanSpeedMmPerSecond() const;

    bool isActive() const noexcept { return ! ended; }

    int inputType = 0;
    int clickCount = 0;
    int modifierFlags = 0;
    juce::Component::SafePointer<juce::Component> component;
    double pathLength = 0.0;
    double directionDistance[5] {};
    double speed = 0.0;
    int direction = noDirection;
    std::vector<TimedPoint> points;
    bool ended = false;
    bool keepAllPoints = false;
};

// Follows every pressed pointer as a track, from its mouse-down until all pointers are released. Feed it
// the mouse events (mouse, touch and pen) of the components it serves. Message thread only.
class PointerTracker : public juce::MouseListener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void trackStarted (PointerTracker& tracker, const PointerTrack& track) = 0;
        virtual void trackMoved (PointerTracker& tracker, const PointerTrack& track) = 0;
        virtual void trackEnded (PointerTracker& tracker, const PointerTrack& track) = 0;
        // Every track has ended; they are removed right after.
        virtual void allTracksEnded (PointerTracker& tracker) = 0;
    };

    explicit PointerTracker (bool keepAllPoints = false);
    ~PointerTracker() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    const std::vector<PointerTrack>& getTracks() const noexcept { return tracks; }
    int getNumActiveTracks() const;
    // A fresh accumulator (ended set) with every track merged in, in order.
    PointerTrack getMergedTrack() const;
    // The latest point time of all tracks (0 without tracks).
    juce::int64 getLatestTimeMs() const;

    bool getKeepAllPoints() const noexcept { return keepAllPoints; }

private:
    PointerTrack* findTrack (const juce::MouseEvent& event);

    juce::ListenerList<Listener> listeners;
    std::vector<PointerTrack> tracks;
    bool keepAllPoints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointerTracker)
};
} // namespace tavrin
