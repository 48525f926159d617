/*
 * Builds two kinds of graphics: an outline path for a rectangle whose corners each have their own
 * radius, and a fixed-size opaque image of a glow that fades from its centre into a plain colour,
 * with optional grain. The path is joined from quarter arcs laid clockwise, and the lines between
 * them form the straight edges. The image is computed pixel by pixel from the distance to the
 * centre.
 */
#include "ui-toolkit/DrawingUtils.h"

#include <algorithm>
#include <cmath>

namespace tavrin
{
namespace DrawingUtils
{
    namespace
    {
        // Angles run clockwise from twelve o'clock: unrotated, the arc goes from nine to twelve o'clock.
        void addCorner (juce::Path& path, float cx, float cy, float radius, float rotation, bool startsSubPath)
        {
            constexpr auto pi = juce::MathConstants<float>::pi;

            // A radius of zero has no arc, so the corner point itself is added and the corner
            // stays sharp.
            if (radius > 0.0f)
                path.addCentredArc (cx, cy, radius, radius, rotation, 1.5f * pi, 2.0f * pi, startsSubPath);
            else if (startsSubPath)
                path.startNewSubPath (cx, cy);
            else
                path.lineTo (cx, cy);
        }
    } // namespace

    juce::Path createRoundedRectanglePath (const juce::Rectangle<float>& area, const CornerSizes& corners)
    {
        constexpr auto pi = juce::MathConstants<float>::pi;
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        juce::Path path;
        path.setUsingNonZeroWinding (true);

        addCorner (path, x + corners.topLeft, y + corners.topLeft, corners.topLeft, 0.0f, true);
        // Each corner turns the same arc a quarter further. In a 100 by 50 area at the origin, a
        // radius of 10 puts the centre at (90, 10) and the arc from (90, 0) to (100, 10).
        addCorner (path, x + w - corners.topRight, y + corners.topRight, corners.topRight, 0.5f * pi, false);
        addCorner (path, x + w - corners.bottomRight, y + h - corners.bottomRight, corners.bottomRight, pi, false);
        addCorner (path, x + corners.bottomLeft, y + h - corners.bottomLeft, corners.bottomLeft, 1.5f * pi, false);

        path.closeSubPath();
        return path;
    }
} // namespace DrawingUtils

juce::Image createRadialGlowImage (RadialGlowOptions options)
{
    constexpr int width = 518;
    constexpr int height = 605;
    constexpr float centreX = 259.0f;
    constexpr float centreY = 302.5f;
    constexpr float radius = 259.0f;

    juce::Image image (juce::Image::RGB, width, height, false, juce::NativeImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    juce::Random random;

    const auto red = options.colour.getFloatRed();
    const auto green = options.colour.getFloatGreen();
    const auto blue = options.colour.getFloatBlue();
    // Taking the noise off the peak keeps their sum within the intensity, as long as the noise
    // isn't the larger: 0.8 and 0.1 give 0.7 to 0.8 at the centre.
    const auto peak = std::max (options.intensity - options.noise, 0.0f);
    const auto towardsWhite = [] (float channel, float amount) { return channel + (1.0f - channel) * amount; };

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto distance = std::hypot ((float) x - centreX, (float) y - centreY);
            // The clamp keeps the base of the power from going negative in the corners, about 398
            // from the centre against a radius of 259.
            const auto falloff = std::pow (1.0f - std::min (distance, radius) / radius, options.exponent);
            const auto amount = falloff * peak + options.noise * random.nextFloat();

            pixels.setPixelColour (x, y, juce::Colour::fromFloatRGBA (towardsWhite (red, amount),
                                                                       towardsWhite (green, amount),
                                                                       towardsWhite (blue, amount),
                                                                       1.0f));
        }
    }

    return image;
}
} // namespace tavrin
