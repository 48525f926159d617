#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// Strokes segments of a rotary slider's value arc: values become angles between the slider's rotary
// start and end angles by the slider's value-to-proportion conversion; the arc is centred in the bounds
// with half their width and height as radii. Angles run clockwise from twelve o'clock.
struct RotaryArcPainter
{
    juce::Slider& slider;
    juce::Graphics& g;
    juce::Rectangle<float> bounds;
    float thickness;

    float getAngle (double value) const;

    // Rounded caps with roundEnds or withPointer, else butt caps. The pointer is a straight line from the
    // arc's end outwards to 4 pixels beyond half the bounds' width.
    void drawArcSegment (double fromValue, double toValue, juce::Colour colour, bool roundEnds,
                         bool withPointer) const;

    static constexpr float pointerOverhang = 4.0f;
};

// The slider's value display, when it is a label; null otherwise.
juce::Label* findValueLabel (juce::Slider& slider);

// Sets the alpha of the slider's value label, when it has one.
void fadeValueLabel (juce::Slider& slider, float alpha);
} // namespace tavrin
