#pragma once

#include "JuceHeaders.h"

#include <memory>
#include <optional>

namespace tavrin
{
// An icon read from SVG. Copies are deep, so two copies recolour independently.
struct DrawableIcon
{
    DrawableIcon() = default;
    explicit DrawableIcon (std::unique_ptr<juce::Drawable> drawableToUse, float scaleToUse = 1.0f);
    DrawableIcon (const DrawableIcon& other);
    DrawableIcon& operator= (const DrawableIcon& other);
    DrawableIcon (DrawableIcon&& other) noexcept;
    DrawableIcon& operator= (DrawableIcon&& other) noexcept;
    ~DrawableIcon();

    // Draws into the area with the placement. Placements that never resize (either of the bits
    // onlyReduceInSize and onlyIncreaseInSize) also scale by `scale` about the area's centre.
    // Does nothing without a drawing.
    void draw (juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement) const;

    void recolour (juce::Colour fill, juce::Colour stroke);
    void recolour (juce::Colour colour) { recolour (colour, colour); }

    std::unique_ptr<juce::Drawable> drawable;
    float scale = 1.0f;
};

// Reads the SVG text; recolours fill and stroke with the colour when one is given. Text that does not
// parse gives an icon without a drawing.
DrawableIcon makeIconFromSvg (const char* svgText, std::optional<juce::Colour> colour = std::nullopt);

// Recolours a drawing tree in place: visible fills take the fill colour, visible strokes the stroke
// colour, texts the fill colour; invisible fills and strokes stay as they are.
void recolourDrawable (juce::Drawable& drawable, juce::Colour fill, juce::Colour stroke);
} // namespace tavrin
