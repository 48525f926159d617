/*
 * Computes a gain for a position on one axis by testing it against the inner range, then the lower
 * and upper transition bands, and falling back to full attenuation. The bands are stored rather
 * than derived on each query, so they follow the range and length only when placeTransitions runs.
 */
#include "FocusGainShape.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tavrin
{
namespace
{
constexpr float pi = 3.1415927f;
constexpr float halfPi = 1.5707964f;

void checkAttenuation (float attenuationDb)
{
    if (attenuationDb < 0.0f)
        throw std::invalid_argument ("Attenuation must be greater or equal than 0");
}

void checkTransitionLength (float transitionLength)
{
    if (transitionLength < 0.0f)
        throw std::invalid_argument ("Transition length must be greater or equal than 0");
}
} // namespace

FocusGainShape::FocusGainShape()
    : FloatRange (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity())
{
    placeTransitions();
}

FocusGainShape::FocusGainShape (FloatRange innerRange, float attenuation, float length, bool inverted)
    : FloatRange (innerRange)
{
    checkAttenuation (attenuation);
    checkTransitionLength (length);
    attenuationDb = attenuation;
    transitionLength = length;
    invert = inverted;
    placeTransitions();
}

void FocusGainShape::setRange (FloatRange range)
{
    start = range.start;
    end = range.end;
    placeTransitions();
}

void FocusGainShape::setAttenuation (float attenuation)
{
    checkAttenuation (attenuation);
    attenuationDb = attenuation;
}

void FocusGainShape::setTransitionLength (float length)
{
    checkTransitionLength (length);
    transitionLength = length;
}

void FocusGainShape::setInvert (bool inverted)
{
    invert = inverted;
}

void FocusGainShape::placeTransitions()
{
    // With a zero length both bands are empty, since isInside excludes the end, so getGainDb never
    // divides by their zero width.
    lowerTransition = { start - transitionLength, start };
    upperTransition = { end, end + transitionLength };
}

float FocusGainShape::getGainDb (float x) const
{
    const float att = attenuationDb;

    if (isInside (x, *this))
        return 0.0f;

    if (isInside (x, lowerTransition))
    {
        // u runs from 0 up to but not including 1. With 12 dB attenuation, u = 0 gives (-12 - 12)
        // / 2 = -12 dB and u = 0.5 gives -6 dB, rising towards 0 dB at the inner range.
        const float u = (x - lowerTransition.start) / std::abs (lowerTransition.end - lowerTransition.start);
        return (std::sin (u * pi - halfPi) * att - att) / 2.0f;
    }

    if (isInside (x, upperTransition))
    {
        // The mirrored ramp falls from 0 dB. The inner range excludes its own end, so that point
        // lands here with u = 0 and still gets 0 dB.
        const float u = (x - upperTransition.start) / std::abs (upperTransition.end - upperTransition.start);
        return (-std::sin (u * pi - halfPi) * att - att) / 2.0f;
    }

    return -att;
}

float FocusGainShape::getGain (float x) const
{
    const float gain = std::pow (10.0f, getGainDb (x) / 20.0f);
    // Inversion acts on the linear gain, not on the decibels: 20 dB of attenuation gives 0.1,
    // inverted 0.9, and the inner range becomes 0.
    return invert ? 1.0f - gain : gain;
}
} // namespace tavrin
