#pragma once

#include "JuceHeaders.h"

namespace tavrin::Components
{
// An on/off button whose whole look comes from a paint function of its creator. The on and off captions
// travel with the button as the properties tvr::OnTextId and tvr::OffTextId, where any painter reads them.
class ToggleButton : public juce::Button
{
public:
    using Painter = void (*) (juce::Graphics&, juce::Button&);

    ToggleButton (Painter painter, const juce::String& onText, const juce::String& offText);
    ~ToggleButton() override;

    void setOnOffText (const juce::String& onText, const juce::String& offText);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    Painter painter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};
} // namespace tavrin::Components
