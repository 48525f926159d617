/*
 * Draws an icon centred in the component's bounds, scaled to fit or at its own size, and paints
 * nothing until one is set.
 */
#include "ui-toolkit/IconComponent.h"

namespace tavrin
{
IconComponent::IconComponent() = default;
IconComponent::~IconComponent() = default;

void IconComponent::setIcon (DrawableIcon iconToUse, bool shouldScaleToFit)
{
    icon = std::move (iconToUse);
    scaleToFit = shouldScaleToFit;
    repaint();
}

void IconComponent::paint (juce::Graphics& g)
{
    if (! icon.has_value())
        return;

    // centred alone scales the icon while keeping its proportions.
    constexpr int fitted = juce::RectanglePlacement::centred;
    constexpr int ownSize = juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize;
    icon->draw (g, getLocalBounds().toFloat(), juce::RectanglePlacement (scaleToFit ? fitted : ownSize));
}
} // namespace tavrin
