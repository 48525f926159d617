#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
namespace DrawingUtils
{
    // Corner radii in pixels, clockwise from the top-left corner.
    struct CornerSizes
    {
        float topLeft = 0.0f;
        float topRight = 0.0f;
        float bottomRight = 0.0f;
        float bottomLeft = 0.0f;
    };

    // A closed outline of the area with a quarter circle of its own radius at each corner, starting at the
    // top-left corner and running clockwise. Radii are used as given: radii larger than half the width or
    // height overlap, and a corner of radius 0 or less is a point at (corner + radius).
    juce::Path createRoundedRectanglePath (const juce::Rectangle<float>& area, const CornerSizes& corners);
} // namespace DrawingUtils

struct RadialGlowOptions
{
    juce::Colour colour;    // red, green and blue used; alpha ignored
    float intensity = 0.0f; // largest brightening towards white, at the centre
    float exponent = 1.0f;  // falloff
    float noise = 0.0f;     // amplitude of the per-pixel grain
};

// The editor's 518 x 605 background: the colour brightened towards white around the centre, with grain.
juce::Image createRadialGlowImage (RadialGlowOptions options);
} // namespace tavrin
