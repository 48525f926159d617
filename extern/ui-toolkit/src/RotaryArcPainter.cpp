#include "ui-toolkit/RotaryArcPainter.h"

#include <cmath>

namespace tavrin
{
float RotaryArcPainter::getAngle (double value) const
{
    const auto rotary = slider.getRotaryParameters();
    return rotary.startAngleRadians
           + (rotary.endAngleRadians - rotary.startAngleRadians) * (float) slider.valueToProportionOfLength (value);
}

void RotaryArcPainter::drawArcSegment (double fromValue, double toValue, juce::Colour colour, bool roundEnds,
                                       bool withPointer) const
{
    if (g.getClipBounds().isEmpty())
        return;

    const auto from = getAngle (fromValue);
    const auto to = getAngle (toValue);
    const auto centre = bounds.getCentre();

    juce::Path path;
    path.addCentredArc (centre.x, centre.y, bounds.getWidth() * 0.5f, bounds.getHeight() * 0.5f, 0.0f, from, to, true);

    if (withPointer)
    {
        const auto distance = bounds.getWidth() * 0.5f + pointerOverhang;
        path.lineTo (centre.x + std::sin (to) * distance, centre.y - std::cos (to) * distance);
    }

    if (path.isEmpty())
        return;

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered,
                                              roundEnds || withPointer ? juce::PathStrokeType::rounded
                                                                       : juce::PathStrokeType::butt));
}

juce::Label* findValueLabel (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

void fadeValueLabel (juce::Slider& slider, float alpha)
{
    // setAlpha keeps 256 steps and repaints only when the step changes.
    if (auto* label = findValueLabel (slider))
        label->setAlpha (alpha);
}
} // namespace tavrin
