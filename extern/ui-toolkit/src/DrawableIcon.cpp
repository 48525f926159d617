/*
 * Wraps a JUCE drawable in a copyable value that carries its own scale factor. An icon may hold no
 * drawable, which is what makeIconFromSvg returns when the text is null or can't be parsed;
 * drawing or recolouring it then does nothing. A tint given at creation goes through
 * recolourDrawable, which walks the drawable's tree, and draw later fits the result into an area.
 */
#include "ui-toolkit/DrawableIcon.h"

namespace tavrin
{
DrawableIcon::DrawableIcon (std::unique_ptr<juce::Drawable> drawableToUse, float scaleToUse)
    : drawable (std::move (drawableToUse)), scale (scaleToUse)
{
}

DrawableIcon::DrawableIcon (const DrawableIcon& other)
    : drawable (other.drawable != nullptr ? other.drawable->createCopy() : nullptr), scale (other.scale)
{
}

DrawableIcon& DrawableIcon::operator= (const DrawableIcon& other)
{
    if (this != &other)
    {
        drawable = other.drawable != nullptr ? other.drawable->createCopy() : nullptr;
        scale = other.scale;
    }

    return *this;
}

DrawableIcon::DrawableIcon (DrawableIcon&& other) noexcept
    : drawable (std::move (other.drawable)), scale (other.scale)
{
}

DrawableIcon& DrawableIcon::operator= (DrawableIcon&& other) noexcept
{
    drawable = std::move (other.drawable);
    scale = other.scale;
    return *this;
}

DrawableIcon::~DrawableIcon() = default;

void DrawableIcon::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement) const
{
    if (drawable == nullptr)
        return;

    const auto flags = placement.getFlags();
    // The extra scale counts only for placements that limit resizing; others get the identity. It
    // works about the area's centre: with scale 0.5 and an area from (0, 0) to (100, 100), a
    // fitted corner at (100, 100) lands on (75, 75).
    const auto keepsSize = (flags & (juce::RectanglePlacement::onlyReduceInSize
                                     | juce::RectanglePlacement::onlyIncreaseInSize)) != 0;
    const auto extraScale = keepsSize ? juce::AffineTransform::scale (scale, scale, area.getCentreX(), area.getCentreY())
                                      : juce::AffineTransform();
    const auto fit = placement.getTransformToFit (drawable->getDrawableBounds(), area);

    // Replaces the transform of the previous draw instead of adding to it, so repeated draws don't
    // shrink or drift.
    drawable->setTransform (fit.followedBy (extraScale));
    drawable->draw (g, 1.0f, {});
}

void DrawableIcon::recolour (juce::Colour fill, juce::Colour stroke)
{
    if (drawable != nullptr)
        recolourDrawable (*drawable, fill, stroke);
}

DrawableIcon makeIconFromSvg (const char* svgText, std::optional<juce::Colour> colour)
{
    DrawableIcon icon;

    if (svgText == nullptr)
        return icon;

    const auto element = juce::XmlDocument::parse (juce::String::fromUTF8 (svgText));

    if (element == nullptr)
        return icon;

    icon.drawable = juce::Drawable::createFromSVG (*element);

    if (colour.has_value())
        icon.recolour (*colour);

    return icon;
}

void recolourDrawable (juce::Drawable& drawable, juce::Colour fill, juce::Colour stroke)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
    {
        // An invisible fill or stroke is left alone, so an outline-only shape isn't filled in.
        if (! shape->getFill().isInvisible())
            shape->setFill (fill);

        if (! shape->getStrokeFill().isInvisible())
            shape->setStrokeFill (stroke);

        return;
    }

    if (auto* text = dynamic_cast<juce::DrawableText*> (&drawable))
    {
        if (text->getColour() != fill)
            text->setColour (fill);

        return;
    }

    // Anything else, such as a group, only hands the colours on to its drawable children.
    for (auto* child : drawable.getChildren())
        if (auto* childDrawable = dynamic_cast<juce::Drawable*> (child))
            recolourDrawable (*childDrawable, fill, stroke);
}
} // namespace tavrin
