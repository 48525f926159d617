/*
 * Passes mouse events on to its members while enabled. The two-member form also picks a value by
 * input type on each press and hands it to the members' option setters.
 */
#include "ui-toolkit/InputComposite.h"

#include "ui-toolkit/PointerTracker.h"

namespace tavrin
{
InputComposite::InputComposite (Member first, Member second, std::array<int, 3> valuesByInputType)
    : members { std::move (first), std::move (second) }, values (valuesByInputType)
{
}

void InputComposite::mouseDown (const juce::MouseEvent& e)
{
    if (! enabled)
        return;

    // The input type is used as an index and must lie within 0 to 2.
    const auto value = values[(size_t) PointerTrack::getInputType (e)];

    // All options are set before any listener sees the press, so both members start it with the
    // new value.
    for (auto& member : members)
        if (member.setOption)
            member.setOption (value);

    for (auto& member : members)
        if (member.listener != nullptr)
            member.listener->mouseDown (e);
}

// enabled is read for each event, so members may see a press without its release if it changes in
// between.
void InputComposite::mouseDrag (const juce::MouseEvent& e)
{
    if (enabled)
        for (auto& member : members)
            if (member.listener != nullptr)
                member.listener->mouseDrag (e);
}

void InputComposite::mouseUp (const juce::MouseEvent& e)
{
    if (enabled)
        for (auto& member : members)
            if (member.listener != nullptr)
                member.listener->mouseUp (e);
}

SingleInputComposite::SingleInputComposite (juce::MouseListener& memberToUse) : member (memberToUse)
{
}

void SingleInputComposite::mouseDown (const juce::MouseEvent& e)
{
    if (enabled)
        member.mouseDown (e);
}

void SingleInputComposite::mouseDrag (const juce::MouseEvent& e)
{
    if (enabled)
        member.mouseDrag (e);
}

void SingleInputComposite::mouseUp (const juce::MouseEvent& e)
{
    if (enabled)
        member.mouseUp (e);
}
} // namespace tavrin
