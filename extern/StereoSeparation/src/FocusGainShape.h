#pragma once

#include "FloatRange.h"

namespace tavrin
{
// A gain over one axis: 0 dB inside the inner range, -attenuationDb far outside it, and a raised-cosine
// ramp in dB over a transition band of transitionLength on either side. Inverted it gives 1 - gain.
// The inner range is the FloatRange base. A plain value, used on the audio thread.
class FocusGainShape : public FloatRange
{
public:
    // Inner range [-inf, +inf], no attenuation, no transition: gain 1 for every finite x.
    FocusGainShape();

    // Throws std::invalid_argument for a negative attenuation or transition length.
    FocusGainShape (FloatRange innerRange, float attenuationDb, float transitionLength, bool invert);

    // Also places both transition bands, with the current transition length.
    void setRange (FloatRange range);

    // Throws std::invalid_argument when negative; the shape is then unchanged.
    void setAttenuation (float attenuationDb);

    // Throws std::invalid_argument when negative. The bands keep their width until the next setRange.
    void setTransitionLength (float transitionLength);

    void setInvert (bool invert);

    float getGainDb (float x) const;
    float getGain (float x) const;

    float getAttenuation() const { return attenuationDb; }
    float getTransitionLength() const { return transitionLength; }
    bool isInverted() const { return invert; }
    const FloatRange& getLowerTransition() const { return lowerTransition; }
    const FloatRange& getUpperTransition() const { return upperTransition; }

private:
    void placeTransitions();

    float attenuationDb = 0.0f;
    float transitionLength = 0.0f;
    bool invert = false;
    FloatRange lowerTransition;
    FloatRange upperTransition;
};
} // namespace tavrin
