#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
class BasePeer;

// The first BasePeer among the component's descendants, depth first in child order; null when none.
BasePeer* findFirstBasePeer (juce::Component& component);

// Whether a comes before b in z-order among their parents' children (sort with it for z-order). False
// when either has no parent.
bool compareByIndexInParent (const juce::Component* a, const juce::Component* b);

// The resized() of a component that shows one drawable: fits it centred, proportions kept, into the
// component's local bounds. Nothing without a drawable.
void fitDrawableOnResize (juce::Component& component, juce::Drawable* drawable);
} // namespace tavrin
