/*
 * Groups mouse-downs that land close together within a time window into one click series and
 * reports the series to listeners. A first down opens an entry in pendingDowns with its own timer,
 * and later downs nearby raise its click count. The down is confirmed when the window ends, a drag
 * begins or the click limit is reached. The click follows once the matching up has arrived, and
 * that report removes the entry.
 */
#include "ui-toolkit/ConsecutiveClickAggregator.h"

#include "ui-toolkit/ScreenUnits.h"

#include <cmath>

namespace tavrin
{
// One click series in progress. The timer is declared last, so it is destroyed first, before the
// events and pointers its callback reads.
class ConsecutiveClickAggregator::PendingMouseDown
{
public:
    // Creates the timer without starting it; mouseDown() does that once the entry is in the list.
    // The callback captures this, so the entry must keep its address.
    PendingMouseDown (ConsecutiveClickAggregator& ownerToUse, const juce::MouseEvent& event)
        : owner (ownerToUse),
          downEvent (makeAggregatedEvent (event, 1)),
          component (event.eventComponent),
          downScreenPosition (event.getScreenPosition()),
          timer (owner.clock.createTimer ([this] { owner.pendingTimerCallback (*this); }))
    {
    }

    ConsecutiveClickAggregator& owner;
    int clickCount = 1;
    std::unique_ptr<juce::MouseEvent> downEvent;
    juce::Component::SafePointer<juce::Component> component;
    juce::Point<int> downScreenPosition;
    bool downReported = false;
    std::unique_ptr<juce::MouseEvent> upEvent;
    juce::Point<int> upScreenPosition;
    std::unique_ptr<GestureClock::Timer> timer;
};

ConsecutiveClickAggregator::ConsecutiveClickAggregator (int clickWindow, int clicks, double radiusMm, GestureClock& clockToUse)
    : clickWindowMs (clickWindow), maxClicks (clicks), captureRadiusMm (radiusMm), clock (clockToUse)
{
}

ConsecutiveClickAggregator::~ConsecutiveClickAggregator() = default;

std::unique_ptr<juce::MouseEvent> ConsecutiveClickAggregator::makeAggregatedEvent (const juce::MouseEvent& e, int clickCount)
{
    return std::make_unique<juce::MouseEvent> (e.source, e.position, e.mods, e.pressure, e.orientation, e.rotation,
                                               e.tiltX, e.tiltY, e.eventComponent, e.originalComponent, e.eventTime,
                                               e.mouseDownPosition, e.mouseDownTime, clickCount,
                                               e.mouseWasDraggedSinceMouseDown());
}

ConsecutiveClickAggregator::PendingMouseDown* ConsecutiveClickAggregator::findPendingDown (const juce::MouseEvent& e) const
{
    // Drags and ups are matched by where their mouse-down happened.
    const auto downPosition = e.getMouseDownScreenPosition();
    const auto radius = juce::roundToInt (millimetresToPixels (captureRadiusMm, downPosition));
    PendingMouseDown* best = nullptr;
    int bestDistance = 0;

    for (auto* pending : pendingDowns)
    {
        if (pending->component == nullptr || pending->downEvent->source.getType() != e.source.getType())
            continue;

        const auto offset = (downPosition - pending->downScreenPosition).toDouble();
        // The fraction is cut off and the test below is strict: with a radius of 10, a press 9.9
        // pixels away counts as 9 and matches, while one 10 pixels away does not.
        const auto distance = (int) std::hypot (offset.x, offset.y);

        if (distance < radius && (best == nullptr || distance < bestDistance))
        {
            best = pending;
            bestDistance = distance;
        }
    }

    return best;
}

void ConsecutiveClickAggregator::mouseDown (const juce::MouseEvent& e)
{
    if (auto* pending = findPendingDown (e))
    {
        // The window keeps running from the first down of the series.
        ++pending->clickCount;
        // downScreenPosition is left at the first down, so a series cannot creep across the screen
        // in small steps.
        pending->downEvent = makeAggregatedEvent (e, pending->clickCount);
        pending->component = e.eventComponent;
        // The old up belongs to the previous press. Without it, the end of the window confirms the
        // down but leaves the click to the next up.
        pending->upEvent.reset();
        return;
    }

    auto* pending = pendingDowns.add (new PendingMouseDown (*this, e));
    pending->timer->start (clickWindowMs);
    listeners.call ([&e] (Listener& l) { l.mouseDownStarted (e); });
}

void ConsecutiveClickAggregator::mouseDrag (const juce::MouseEvent& e)
{
    auto* pending = findPendingDown (e);

    if (pending == nullptr || ! e.mouseWasDraggedSinceMouseDown())
        return;

    // With the timer stopped, the coming up completes the series at once.
    pending->timer->stop();
    confirmDown (*pending);

    const auto dragged = makeAggregatedEvent (e, pending->clickCount);
    listeners.call ([&dragged] (Listener& l) { l.mouseDragged (*dragged); });
}

void ConsecutiveClickAggregator::mouseUp (const juce::MouseEvent& e)
{
    auto* pending = findPendingDown (e);

    if (pending == nullptr)
    {
        listeners.call ([&e] (Listener& l) { l.mouseClicked (e); });
        return;
    }

    pending->upEvent = makeAggregatedEvent (e, pending->clickCount);
    pending->upScreenPosition = e.getScreenPosition();

    // With maxClicks at 2, the first up (count 1) waits for the running timer and the second
    // (count 2) ends the series early. An up after the window finds the timer stopped and finishes
    // directly.
    if (pending->clickCount >= maxClicks)
        pendingTimerCallback (*pending);
    else if (! pending->timer->isRunning())
        finish (*pending);
}

void ConsecutiveClickAggregator::confirmDown (PendingMouseDown& pending)
{
    if (pending.downReported || pending.downEvent == nullptr)
        return;

    // Set before the listeners run, so a series is confirmed once at most, whether by drag, timer
    // or last up.
    pending.downReported = true;
    const juce::MouseEvent& down = *pending.downEvent;
    listeners.call ([&down] (Listener& l) { l.mouseDownConfirmed (down); });
}

void ConsecutiveClickAggregator::pendingTimerCallback (PendingMouseDown& pending)
{
    pending.timer->stop();

    // Its component is gone: its events would point at a deleted component, and its up can no longer
    // be matched, so the pending down goes without a report.
    if (pending.component == nullptr)
    {
        pendingDowns.removeObject (&pending);
        return;
    }

    confirmDown (pending);

    if (pending.upEvent != nullptr)
        finish (pending);
}

void ConsecutiveClickAggregator::finish (PendingMouseDown& pending)
{
    if (pending.upEvent == nullptr)
        return;

    const auto clicked = makeAggregatedEvent (*pending.upEvent, pending.clickCount);
    listeners.call ([&clicked] (Listener& l) { l.mouseClicked (*clicked); });
    // Destroys the entry, so the reference is dead for the callers too.
    pendingDowns.removeObject (&pending);
}
} // namespace tavrin
