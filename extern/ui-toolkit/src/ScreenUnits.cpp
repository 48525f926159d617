#include "ui-toolkit/ScreenUnits.h"

namespace tavrin
{
namespace
{
    struct Resolution
    {
        double dpi = 300.0;
        double scale = 1.0;
    };

    Resolution getResolutionAt (juce::Point<int> screenPoint)
    {
        // The desktop answers the nearest display for a point outside them all: only one that contains
        // the point counts.
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPoint);

        if (display == nullptr || ! display->totalArea.contains (screenPoint) || display->dpi <= 0.0
            || display->scale <= 0.0)
            return {};

        return { display->dpi, display->scale };
    }
} // namespace

double pixelsToMillimetres (double pixels, juce::Point<int> screenPoint)
{
    const auto r = getResolutionAt (screenPoint);
    return pixels * 25.4 * r.scale / r.dpi;
}

double millimetresToPixels (double millimetres, juce::Point<int> screenPoint)
{
    const auto r = getResolutionAt (screenPoint);
    return millimetres * r.dpi / (r.scale * 25.4);
}
} // namespace tavrin
