#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// The painting hooks of the editable combo box's three small buttons (its Add and Delete buttons and the
// delete button of each item row); the combo box names this interface LookAndFeelMethods. A look-and-feel
// that derives from it replaces the paintings; the defaults fill the button's local bounds with one
// colour, so a look-and-feel without the hooks still shows the buttons. Message thread only.
class EditableComboBoxLookAndFeelMethods
{
public:
    virtual ~EditableComboBoxLookAndFeelMethods() = default;

    // Blue while the button is toggled on, else grey.
    virtual void drawAddButton (juce::Graphics& g, juce::Button& button)
    {
        fillLocalBounds (g, button, button.getToggleState() ? juce::Colour (0xFF0000FF) : juce::Colour (0xFF808080));
    }

    // Red while the (toggling) button is on, else grey.
    virtual void drawDeleteButton (juce::Graphics& g, juce::Button& button)
    {
        fillLocalBounds (g, button, button.getToggleState() ? juce::Colour (0xFFFF0000) : juce::Colour (0xFF808080));
    }

    // Red.
    virtual void drawItemDeleteButton (juce::Graphics& g, juce::Component& button)
    {
        fillLocalBounds (g, button, juce::Colour (0xFFFF0000));
    }

private:
    static void fillLocalBounds (juce::Graphics& g, const juce::Component& c, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRect (c.getLocalBounds());
    }
};
} // namespace tavrin
