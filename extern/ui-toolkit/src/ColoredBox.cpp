#include "ui-toolkit/ColoredBox.h"

namespace tavrin
{
ColoredBox::ColoredBox (juce::Colour colour)
{
    setColour (colourId, colour);
}

ColoredBox::~ColoredBox() = default;

void ColoredBox::paint (juce::Graphics& g)
{
    // Its own colour, else its look-and-feel's; ancestors' colours do not apply.
    g.fillAll (findColour (colourId, false));
}
} // namespace tavrin
