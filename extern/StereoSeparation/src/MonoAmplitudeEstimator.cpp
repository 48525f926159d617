/*
 * Combines two channels of magnitudes into one by the root of the sum of their squares, so 3 and 4
 * give 5.
 */
#include "MonoAmplitudeEstimator.h"

#include "Algorithms/Precondition.h"

#include <cstring>

namespace tavrin
{
void MonoAmplitudeEstimator::process (const AudioBlockView<const float>& inputMagnitudes,
                                      const VectorView<float>& outputMagnitudes)
{
    TAVRIN_CHECK_PROCESS (inputMagnitudes.hasDimensions (ChannelCount { 2 }, SampleCount { buffer.size() }));
    TAVRIN_CHECK_PROCESS (outputMagnitudes.size() == buffer.size());

    const size_t n = buffer.size();
    if (n == 0)
        return;

    // The left channel is saved to the scratch before the output is written, and the squaring
    // happens in the copies, so the input is not squared in place.
    std::memmove (buffer.data(), inputMagnitudes.getChannelPointer (0), n * sizeof (float));
    buffer.square();
    std::memmove (outputMagnitudes.data(), inputMagnitudes.getChannelPointer (1), n * sizeof (float));
    outputMagnitudes.square();
    outputMagnitudes.add (buffer);
    outputMagnitudes.sqrt();
}
} // namespace tavrin
