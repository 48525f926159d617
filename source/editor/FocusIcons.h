#pragma once

#include <ui-toolkit/DrawableIcon.h>

// The icons of the Focus EQ frame's buttons: one even-odd filled path each, in the colour "#cdf" that
// the buttons' icon colours replace when they paint.
namespace FocusIcons
{
// Four corner brackets around a small filled square: the frame keeps its inside (21.34 x 21.34).
extern const char* const invertOffSvg;

// Four corner brackets around a large frame with a square hole: the frame removes its inside
// (21.25 x 21.25).
extern const char* const invertOnSvg;

// A diagonal cross (21.21 x 21.24).
extern const char* const deleteSvg;

// The icon of the SVG, drawn at its own size centred in its button.
tavrin::DrawableIcon makeIcon (const char* svg);
inline constexpr int placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize;
} // namespace FocusIcons
