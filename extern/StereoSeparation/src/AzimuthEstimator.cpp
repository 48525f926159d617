/*
 * Writes one stereo position per bin, first as an angle from the two magnitudes, then rescaled in
 * place.
 */
#include "AzimuthEstimator.h"

#include "Algorithms/Precondition.h"

#include <cmath>

namespace tavrin
{
void AzimuthEstimator::process (const AudioBlockView<const float>& magnitudes, const VectorView<float>& azimuths)
{
    TAVRIN_CHECK_PROCESS (magnitudes.hasDimensions (ChannelCount { 2 }, SampleCount { azimuths.size() }));

    const float* left = magnitudes.getChannelPointer (0);
    const float* right = magnitudes.getChannelPointer (1);
    float* out = azimuths.data();
    for (size_t i = 0; i < azimuths.size(); ++i)
        out[i] = std::atan2 (right[i], left[i]);

    if (azimuths.empty())
        return;
    // Non-negative magnitudes give angles from 0 to pi/2, which 4/pi stretches to 0..2; equal
    // magnitudes give pi/4, hence 1 - 1 = 0.
    azimuths.multiply (1.2732395f);
    azimuths.add (-1.0f);
}
} // namespace tavrin
