#pragma once

#include "JuceHeaders.h"

#include <array>
#include <functional>

namespace tavrin
{
// A mouse listener that, while enabled, passes mouse-down, drag and up on to two members (the first, then
// the second), for instance a ConsecutiveClickAggregator and a PointerTracker attached together to one
// component. Before a mouse-down it writes the value that its table holds for the event's input type
// (mouse, touch, pen) into one integer setting of each member, through that member's setter (for
// instance a longer click window for touch). Members must outlive the composite. Message thread only.
class InputComposite : public juce::MouseListener
{
public:
    struct Member
    {
        juce::MouseListener* listener = nullptr;
        std::function<void (int)> setOption; // may be empty
    };

    InputComposite (Member first, Member second, std::array<int, 3> valuesByInputType);

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    std::array<Member, 2> members;
    std::array<int, 3> values;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE (InputComposite)
};

// The same forwarding to one member, without a table.
class SingleInputComposite : public juce::MouseListener
{
public:
    explicit SingleInputComposite (juce::MouseListener& member);

    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    juce::MouseListener& member;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE (SingleInputComposite)
};
} // namespace tavrin
