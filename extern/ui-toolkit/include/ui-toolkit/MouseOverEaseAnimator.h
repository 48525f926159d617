#pragma once

#include "EaseAnimator.h"

#include <vector>

namespace tavrin
{
// Eases in while the mouse is over any watched component (or one of its children) and eases out once
// it has left all of them.
class MouseOverEaseAnimator : public EaseAnimator, public juce::MouseListener
{
public:
    MouseOverEaseAnimator (juce::Component& component, std::function<void (float)> valueCallback,
                           EaseAnimator::Options options, animation::Ticker* ticker = nullptr);
    ~MouseOverEaseAnimator() override;

    void addWatchedComponent (juce::Component& c);

    // While locked, leaving the components does not ease out. Unlocking with the mouse outside does.
    void setHoverLocked (bool locked);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    bool shouldEaseOut() const;

    std::vector<juce::Component::SafePointer<juce::Component>> watchedComponents;
    bool hoverLocked = false;

    JUCE_DECLARE_NON_COPYABLE (MouseOverEaseAnimator)
};
} // namespace tavrin
