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

// Deletes the component from the message loop's next turn, if it still exists then: a component that
// closes itself from one of its own callbacks (a listener, a key or modal handler) asks for this, so that
// nothing in the callback's caller runs on a deleted object. Message thread only.
void deleteAsynchronously (juce::Component* component);
} // namespace tavrin
