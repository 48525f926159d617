#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorView.h"

namespace tavrin
{
// The combined magnitude of both channels of every bin: sqrt (left^2 + right^2).
class MonoAmplitudeEstimator
{
public:
    // Allocates the scratch for n bins.
    void prepare (size_t numBins) { buffer.resize (numBins); }

    // inputMagnitudes: 2 channels x n, outputMagnitudes: n, with n the prepared bin count.
    void process (const AudioBlockView<const float>& inputMagnitudes, const VectorView<float>& outputMagnitudes);

    size_t getNumBins() const { return buffer.size(); }

private:
    Vector<float> buffer;
};
} // namespace tavrin
