/*
 * Draws only the shadow of a path, as a drawable. The path is kept twice: as given, for bounds and
 * outline, and shifted close to the origin, for drawing the shadow. paint moves the context back
 * by the same rounded corner, so the shadow lands where the path lies.
 */
#include "ui-toolkit/BlurredPath.h"

namespace tavrin
{
juce::Point<float> BlurredPath::getLocalOrigin (const juce::Path& path)
{
    const auto bounds = path.getBounds();
    return { (float) juce::roundToInt (bounds.getX()), (float) juce::roundToInt (bounds.getY()) };
}

// Only whole pixels are taken off, so the fraction survives: a left edge at 10.3 gives an origin
// of 10 and a local edge at 0.3.
juce::Path BlurredPath::makeLocalPath (const juce::Path& path)
{
    const auto origin = getLocalOrigin (path);
    auto local = path;
    local.applyTransform (juce::AffineTransform::translation (-origin.x, -origin.y));
    return local;
}

BlurredPath::BlurredPath (const juce::Path& pathToUse, const juce::DropShadow& shadowToUse)
    : BlurredPath (pathToUse, makeLocalPath (pathToUse), shadowToUse)
{
}

BlurredPath::BlurredPath (const juce::Path& pathToUse, const juce::Path& localPathToUse,
                          const juce::DropShadow& shadowToUse)
    : path (pathToUse), localPath (localPathToUse), shadow (shadowToUse)
{
    setBoundsToEnclose (getDrawableBounds());
}

BlurredPath::~BlurredPath() = default;

void BlurredPath::paint (juce::Graphics& g)
{
    // In the drawable's coordinates, where the path lies; the local path starts at the rounded corner.
    transformContextToCorrectOrigin (g);
    const auto origin = getLocalOrigin (path);
    g.addTransform (juce::AffineTransform::translation (origin.x, origin.y));
    shadow.drawForPath (g, localPath);
}

std::unique_ptr<juce::Drawable> BlurredPath::createCopy() const
{
    // The local path is handed on, which saves computing it again.
    return std::make_unique<BlurredPath> (path, localPath, shadow);
}

juce::Path BlurredPath::getOutlineAsPath() const
{
    return path;
}

juce::Rectangle<float> BlurredPath::getDrawableBounds() const
{
    return path.getBounds();
}
} // namespace tavrin
