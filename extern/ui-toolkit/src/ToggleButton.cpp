#include "ui-toolkit/ToggleButton.h"

#include "ui-toolkit/LookAndFeelIdentifiers.h"

namespace tavrin::Components
{
ToggleButton::ToggleButton (Painter painterToUse, const juce::String& onText, const juce::String& offText)
    : juce::Button (onText), painter (painterToUse)
{
    setClickingTogglesState (true);
    setOnOffText (onText, offText);
}

ToggleButton::~ToggleButton() = default;

void ToggleButton::setOnOffText (const juce::String& onText, const juce::String& offText)
{
    auto& properties = getProperties();
    properties.set (tvr::OnTextId, onText);
    properties.set (tvr::OffTextId, offText);
}

void ToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The painter reads the button's own state; a button made without one paints nothing.
    if (painter != nullptr)
        painter (g, *this);
}
} // namespace tavrin::Components
