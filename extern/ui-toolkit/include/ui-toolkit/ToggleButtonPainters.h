#pragma once

#include "JuceHeaders.h"

#include <vector>

namespace tavrin
{
// Colour ids of the toolkit's painters: 0x2000nn the toolkit-wide defaults, 0x2001nn the toggle-button
// colours (on state and general use, then the off state), 0x2002nn the switch knob. A painter tries the
// ids of an element in order of preference and takes the first one that is set.
enum PainterColourIds : int
{
    defaultTextColourId = 0x200000,
    defaultFillColourId = 0x200001,
    defaultOutlineColourId = 0x200002,
    defaultShadowColourId = 0x200003,

    toggleTextColourId = 0x200100,
    toggleFillColourId = 0x200101,
    toggleOutlineColourId = 0x200102,
    toggleOutlineHighlightedColourId = 0x200103,
    toggleShadowColourId = 0x200104,
    toggleOffTextColourId = 0x200105,
    toggleOffFillColourId = 0x200106,
    toggleOffOutlineColourId = 0x200107,
    toggleOffOutlineHighlightedColourId = 0x200108,
    toggleOffShadowColourId = 0x200109,

    switchKnobColourId = 0x200201,
    switchOffKnobColourId = 0x200202
};

// The first of the ids set on the component itself (ancestors are not asked) or in its effective
// look-and-feel; the default when none is set or the component is gone.
juce::Colour findFirstSpecifiedColour (const juce::WeakReference<juce::Component>& component,
                                       const std::vector<int>& colourIds, juce::Colour defaultColour);

// Painters for Components::ToggleButton. Captions, font, corner radius and shadow width come from the
// button's tvr:: properties; a disabled button draws every colour at half brightness.
// A vertical slide switch with the on caption beside its top and the off caption beside its bottom.
void paintSwitchToggle (juce::Graphics& g, juce::Button& button);
// A box with the caption of the current state centred in it.
void paintTextToggle (juce::Graphics& g, juce::Button& button);
} // namespace tavrin
