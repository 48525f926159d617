#pragma once

#include "Frequency.h"
#include "Measurement.h"
#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The drawing of the focus display's live analysis: the plane's mappings, the stems' dots and the glow
// that spreads and fades the previous frame. Pure functions of their arguments; the render thread calls
// them, so they touch no component.
namespace FocusRendering
{
// The vertical pixel of a frequency on a plane `height` pixels high: 20 kHz at 0, 20 Hz at height,
// logarithmic; frequencies outside are clamped.
float frequencyToY (Frequency frequency, int height);

// The horizontal pixel of an azimuth on a plane `width` pixels wide: -1 at 0, +1 at width.
float azimuthToX (float azimuth, int width);

// A stem as the dots see it: whether it is on and its gain in dB.
struct StemLevel
{
    bool enabled = true;
    float gainDb = 0.0f;
};

using Measurements = std::array<Model::Measurement, StemProperties::numInstruments>;
using StemLevels = std::array<StemLevel, StemProperties::numInstruments>;

// Draws every point of the enabled stems as a dot in the stem's colour, sized and faded by its level
// (-70 dB and quieter are not drawn) and by the stem's gain, less saturated towards the top. Stems in
// order, a later one over an earlier one.
void drawPoints (juce::Graphics& g, const Measurements& measurements, const StemLevels& levels, int width, int height);

// The glow pass: every pixel of the destination becomes the sum of its 3 x 3 neighbourhood in the
// source weighted by a Gaussian of radius 1 scaled to a total of `factor`, component by component with
// each product truncated. The images are taken as one run of pixels (a row's neighbours wrap into the
// adjacent rows); neighbours beyond the first or the last row are left out. Both images ARGB of one size.
void applyGlowDecay (const juce::Image& source, juce::Image& destination, float factor);

// The nine weights of the glow kernel for a total of 1, row by row from the top-left.
const std::array<float, 9>& getGlowKernel();
} // namespace FocusRendering
