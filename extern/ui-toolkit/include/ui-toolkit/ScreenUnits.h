#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// Lengths that must feel alike on every screen, converted through the resolution and scale of the display
// that contains the screen point; 300 dots per inch at scale 1 where no display contains it. Message
// thread (the display list is the desktop's).
double pixelsToMillimetres (double pixels, juce::Point<int> screenPoint);
double millimetresToPixels (double millimetres, juce::Point<int> screenPoint);
} // namespace tavrin
