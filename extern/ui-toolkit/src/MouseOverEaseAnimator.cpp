/*
 * Eases a value in when the pointer enters a watched component and out once it has left all of
 * them. Leaving and unlocking share one test, so a hover lock or another hovered component holds
 * the value.
 */
#include "ui-toolkit/MouseOverEaseAnimator.h"

namespace tavrin
{
MouseOverEaseAnimator::MouseOverEaseAnimator (juce::Component& component, std::function<void (float)> valueCallback,
                                              EaseAnimator::Options options, animation::Ticker* ticker)
    : EaseAnimator (component, std::move (valueCallback), std::move (options), ticker)
{
    addWatchedComponent (component);
}

MouseOverEaseAnimator::~MouseOverEaseAnimator()
{
    for (auto& c : watchedComponents)
        if (c != nullptr)
            c->removeMouseListener (this);
}

void MouseOverEaseAnimator::addWatchedComponent (juce::Component& c)
{
    // With true, events from nested children arrive too, so moving onto a child is noticed.
    c.addMouseListener (this, true);
    watchedComponents.emplace_back (&c);
}

void MouseOverEaseAnimator::setHoverLocked (bool locked)
{
    hoverLocked = locked;

    // Locking changes nothing here; unlocking eases out at once if the pointer has already gone.
    if (shouldEaseOut())
        easeOut();
}

void MouseOverEaseAnimator::mouseEnter (const juce::MouseEvent&)
{
    easeIn();
}

void MouseOverEaseAnimator::mouseExit (const juce::MouseEvent&)
{
    if (shouldEaseOut())
        easeOut();
}

bool MouseOverEaseAnimator::shouldEaseOut() const
{
    if (hoverLocked)
        return false;

    for (const auto& c : watchedComponents)
        if (c != nullptr && c->isMouseOver (true))
            return false;

    return true;
}
} // namespace tavrin
