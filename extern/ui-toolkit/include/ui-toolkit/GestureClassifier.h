#pragma once

#include "JuceHeaders.h"
#include "ui-toolkit/GestureClock.h"
#include "ui-toolkit/PointerTracker.h"

#include <array>
#include <memory>

namespace tavrin
{
// Decides, from the tracks of a PointerTracker, between no gesture, a directional drag, a fling and a
// pinch. Each move adds the time since the last update to the counter of the class the tracks show now;
// the current class is the one with the most time. A press that stays undecided for the hold interval of
// its input type is reported as held. Thresholds are in millimetres on the display under the pointer.
// Message thread only.
class GestureClassifier : private PointerTracker::Listener
{
public:
    enum GestureClass : int
    {
        none = 0,
        undecided = 1,
        directionalDrag = 2,
        fling = 3,
        pinch = 4,
        callerClass = 5, // grows only through addElapsedTime
        numClasses = 6
    };

    struct Settings
    {
        double minDistanceMm = 0.0;
        double flingDistanceMm = 0.0;
        double flingSpeedMmPerSecond = 0.0;
        double pinchJitterMm = 0.0;
        std::array<int, 3> holdIntervalsMs {}; // by input type: mouse, touch, pen
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void gestureNotified (GestureClassifier& classifier) = 0;
        virtual void gestureHeld (GestureClassifier& classifier) = 0;
        virtual void gestureUpdated (GestureClassifier& classifier) = 0;
        // Before the reset: the classifier still shows the gesture's last state.
        virtual void gestureEnded (GestureClassifier& classifier) = 0;
    };

    // Listens to the tracker, which must outlive the classifier.
    GestureClassifier (PointerTracker& tracker, const Settings& settings,
                       GestureClock& clock = GestureClock::getSystemClock());
    ~GestureClassifier() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Tells the listeners' gestureNotified; nothing else changes.
    void notifyGesture();

    // Adds the time since the last update to the counter, as a classification does.
    void addElapsedTime (int counter);

    // The hold interval for one input type (0 mouse, 1 touch, 2 pen; others are ignored).
    void setHoldIntervalMs (int inputType, int milliseconds);

    bool isFling (const PointerTrack& track) const;
    bool isBelowMinimumDistance (const PointerTrack& track) const;

    int getCurrentClass() const noexcept { return currentClass; }
    // The class with the most time (the first on ties).
    int getLeadingClass() const noexcept;
    juce::int64 getCounter (int gestureClass) const noexcept;
    bool isHeld() const noexcept { return held; }
    int getMaxSimultaneousTracks() const noexcept { return maxSimultaneousTracks; }
    int getDirection() const noexcept { return dominantDirection; }
    int getPinchAxis() const noexcept { return pinchAxis; }
    double getPinchScale() const noexcept { return pinchScale; }
    juce::Point<int> getLastPosition() const noexcept { return lastPosition; }
    juce::Point<int> getStartPosition() const noexcept { return startPosition; }
    int getClickCount() const noexcept { return clickCount; }
    int getInputType() const noexcept { return inputType; }
    int getModifierFlags() const noexcept { return modifierFlags; }
    juce::Component* getComponent() const noexcept { return component.getComponent(); }
    const Settings& getSettings() const noexcept { return settings; }

private:
    void trackStarted (PointerTracker&, const PointerTrack& track) override;
    void trackMoved (PointerTracker&, const PointerTrack& track) override;
    void trackEnded (PointerTracker&, const PointerTrack&) override {}
    void allTracksEnded (PointerTracker&) override;

    void classify();
    int testPinch (const PointerTrack& merged);
    void holdTimerCallback();
    void reset();

    PointerTracker& tracker;
    Settings settings;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<GestureClock::Timer> holdTimer;

    int currentClass = none;
    bool held = false;
    int maxSimultaneousTracks = 0;
    int clickCount = 0;
    int inputType = 0;
    juce::Component::SafePointer<juce::Component> component;
    juce::Point<int> startPosition;
    int modifierFlags = 0;
    std::array<juce::int64, numClasses> counters {};
    juce::int64 lastUpdateMs = 0;
    int dominantDirection = PointerTrack::noDirection;
    int pinchAxis = PointerTrack::noAxis;
    double pinchScale = 1.0;
    juce::Point<int> lastPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureClassifier)
};

// A timer-driven companion of the classifier: tracks handed to it are merged into the first of two
// accumulators, which starts its timer, or into the second, which does not. When the timer runs out it
// reports the first, and finishes once no track is active. Message thread only.
class TrackAccumulatorRecogniser
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void accumulatorTimedOut (int firstCount, int secondCount, const PointerTrack& first) = 0;
        virtual void accumulatorsFinished (int firstCount, int secondCount, const PointerTrack& first,
                                           const PointerTrack& second) = 0;
    };

    // The tracker tells whether tracks are still active; it must outlive the recogniser.
    TrackAccumulatorRecogniser (PointerTracker& tracker, int intervalMs,
                                GestureClock& clock = GestureClock::getSystemClock());

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void addToFirst (const PointerTrack& track);
    void addToSecond (const PointerTrack& track);

    // Reports both accumulators and empties them.
    void finish();

    int getCount (int accumulator) const noexcept { return counts[accumulator == 0 ? 0 : 1]; }
    const PointerTrack& getAccumulator (int accumulator) const noexcept { return accumulators[accumulator == 0 ? 0 : 1]; }
    bool isTimerRunning() const { return timer->isRunning(); }

private:
    void timerCallback();

    PointerTracker& tracker;
    int intervalMs;
    std::array<PointerTrack, 2> accumulators;
    std::array<int, 2> counts {};
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<GestureClock::Timer> timer;

    JUCE_DECLARE_NON_COPYABLE (TrackAccumulatorRecogniser)
};
} // namespace tavrin
