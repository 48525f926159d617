/*
 * Draws a button from one icon per toggle state, recoloured with the first suitable colour that is
 * set. Icons pass through normalised() on their way in, so painting can rely on both states being
 * present.
 */
#include "ui-toolkit/IconButton.h"

namespace tavrin
{
namespace
{
    IconButton::Icons normalised (IconButton::Icons icons)
    {
        if (! icons.on.has_value())
            icons.on = icons.off; // a deep copy: the two states recolour independently

        return icons;
    }
} // namespace

IconButton::IconButton() : juce::Button ({})
{
}

IconButton::IconButton (Icons iconsToUse) : juce::Button ({}), icons (normalised (std::move (iconsToUse)))
{
}

IconButton::~IconButton() = default;

void IconButton::setIcon (Icons iconsToUse)
{
    icons = normalised (std::move (iconsToUse));
    repaint();
}

void IconButton::colourChanged()
{
    repaint();
}

bool IconButton::isIconColourSpecified (int colourId) const
{
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (c->isColourSpecified (colourId))
            return true;

    return getLookAndFeel().isColourSpecified (colourId);
}

// Relies on each colour id for the on state being the off id plus 1. A highlight without its own
// colour falls back on the normal one, and nullopt leaves the icon's colours as they are.
std::optional<int> IconButton::getIconColourIdToUse (bool shouldDrawButtonAsHighlighted) const
{
    const auto on = getToggleState() ? 1 : 0;

    if (shouldDrawButtonAsHighlighted && isIconColourSpecified (iconHighlightedColourId + on))
        return iconHighlightedColourId + on;

    if (isIconColourSpecified (iconColourId + on))
        return iconColourId + on;

    return std::nullopt;
}

void IconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    if (! icons.has_value())
        return;

    // A reference, not a copy: the recolouring stays in the stored icon for later paints.
    auto& icon = getToggleState() ? *icons->on : icons->off;

    // A colour set only on an ancestor is read from there too, so that what counts as set is also what
    // gets drawn.
    if (const auto colourId = getIconColourIdToUse (shouldDrawButtonAsHighlighted))
        icon.recolour (findColour (*colourId, true));

    icon.draw (g, getLocalBounds().toFloat(), juce::RectanglePlacement (icons->placement));
}
} // namespace tavrin
