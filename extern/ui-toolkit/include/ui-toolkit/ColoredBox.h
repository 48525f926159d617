#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A component filled with one colour, the colour of its colour id.
class ColoredBox : public juce::Component
{
public:
    static constexpr int colourId = 0x09000100;

    explicit ColoredBox (juce::Colour colour);
    ~ColoredBox() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColoredBox)
};
} // namespace tavrin
