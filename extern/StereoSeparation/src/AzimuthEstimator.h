#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorView.h"

namespace tavrin
{
// Stereo position of every bin from its left and right magnitudes: atan2 (right, left) x 4/pi - 1, so
// -1 for a bin only in the left channel, 0 for equal magnitudes, +1 only in the right; silence gives -1.
class AzimuthEstimator
{
public:
    // magnitudes: 2 channels (left, right) x n; azimuths: n.
    void process (const AudioBlockView<const float>& magnitudes, const VectorView<float>& azimuths);
};
} // namespace tavrin
