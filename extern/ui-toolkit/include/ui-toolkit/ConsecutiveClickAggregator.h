#pragma once

#include "JuceHeaders.h"
#include "ui-toolkit/GestureClock.h"

#include <memory>

namespace tavrin
{
// Holds back each mouse-down for a click window, merges further clicks that land within the capture
// radius of it into one pending click, and tells its listeners about the down, the drags and the finished
// click, each event carrying the aggregated click count. The window counts from the first down of a
// series. Feed it the mouse events of the components it serves. Message thread only.
class ConsecutiveClickAggregator : public juce::MouseListener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        // The raw event of a new pending down.
        virtual void mouseDownStarted (const juce::MouseEvent& event) = 0;
        // The held-back down, when its window ends or it is dragged.
        virtual void mouseDownConfirmed (const juce::MouseEvent& event) = 0;
        virtual void mouseDragged (const juce::MouseEvent& event) = 0;
        // The finished click, or a mouse-up that belongs to no pending down (passed on unchanged).
        virtual void mouseClicked (const juce::MouseEvent& event) = 0;
    };

    ConsecutiveClickAggregator (int clickWindowMs, int maxClicks, double captureRadiusMm,
                                GestureClock& clock = GestureClock::getSystemClock());
    ~ConsecutiveClickAggregator() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setClickWindowMs (int milliseconds) noexcept { clickWindowMs = milliseconds; }
    void setMaxClicks (int clicks) noexcept { maxClicks = clicks; }
    void setCaptureRadiusMm (double millimetres) noexcept { captureRadiusMm = millimetres; }
    int getClickWindowMs() const noexcept { return clickWindowMs; }
    int getMaxClicks() const noexcept { return maxClicks; }
    double getCaptureRadiusMm() const noexcept { return captureRadiusMm; }

    int getNumPendingDowns() const noexcept { return pendingDowns.size(); }

    // A copy of the event whose number of clicks is the given count.
    static std::unique_ptr<juce::MouseEvent> makeAggregatedEvent (const juce::MouseEvent& event, int clickCount);

private:
    class PendingMouseDown;

    PendingMouseDown* findPendingDown (const juce::MouseEvent& event) const;
    void pendingTimerCallback (PendingMouseDown& pending);
    void confirmDown (PendingMouseDown& pending);
    void finish (PendingMouseDown& pending);

    int clickWindowMs;
    int maxClicks;
    juce::ListenerList<Listener> listeners;
    juce::OwnedArray<PendingMouseDown> pendingDowns;
    double captureRadiusMm;
    GestureClock& clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsecutiveClickAggregator)
};
} // namespace tavrin
