#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/Precondition.h"
#include "Algorithms/VectorView.h"
#include "Algorithms/WindowFunction.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace tavrin::Algorithms
{
// Turns processed frames back into hops by overlap-add. Each frame is multiplied by the synthesis window
// and added in; every output sample is divided by the running sum of the analysis x synthesis window
// values that reached it, so with frames that were analysis-windowed before processing the output does
// not depend on the windows or on how many frames have overlapped so far.
class OverlapAddStep
{
public:
    struct PrepareParameters
    {
        size_t blockSize = 0;
        size_t hopSize = 0;
        size_t numChannels = 0;
        WindowFunction analysisWindow = nullptr;
        WindowFunction synthesisWindow = nullptr; // null: the analysis window is used for both
    };

    // Allocates; clears the sums. On failure the previous state stays.
    void prepare (const PrepareParameters& prepareParameters)
    {
        TAVRIN_CHECK_PREPARE (prepareParameters.blockSize > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.hopSize > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.hopSize <= prepareParameters.blockSize);
        TAVRIN_CHECK_PREPARE (prepareParameters.numChannels > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.analysisWindow != nullptr);

        const size_t newBlockSize = prepareParameters.blockSize;
        const size_t newNumChannels = prepareParameters.numChannels;

        AudioBlock newAccumulator (newNumChannels, newBlockSize);
        newAccumulator.clear();
        Vector<float> newWindowSum (newBlockSize);
        newWindowSum.clear();
        Vector<float> newWindowProduct (newBlockSize);
        Vector<float> newSynthesisWindow (newBlockSize);

        prepareParameters.analysisWindow (newWindowProduct);
        const WindowFunction synthesis = prepareParameters.synthesisWindow != nullptr ? prepareParameters.synthesisWindow
                                                                                       : prepareParameters.analysisWindow;
        synthesis (newSynthesisWindow);
        newWindowProduct.multiply (newSynthesisWindow);

        blockSize = newBlockSize;
        hopSize = prepareParameters.hopSize;
        numChannels = newNumChannels;
        accumulator = std::move (newAccumulator);
        windowSum = std::move (newWindowSum);
        windowProduct = std::move (newWindowProduct);
        synthesisWindow = std::move (newSynthesisWindow);
    }

    // Drops all storage; unprepared again.
    void release()
    {
        blockSize = hopSize = numChannels = 0;
        accumulator.resize (0, 0);
        windowSum.release();
        windowProduct.release();
        synthesisWindow.release();
    }

    void process (const AudioBlockView<const float>& inputBlock, const AudioBlockView<float>& outputHop)
    {
        TAVRIN_CHECK_PROCESS (inputBlock.hasDimensions (numChannels, blockSize));
        TAVRIN_CHECK_PROCESS (outputHop.hasDimensions (numChannels, hopSize));

        if (numChannels == 0)
            return;

        windowSum.add (windowProduct);

        // A sum of 0 means every frame that reached the sample was windowed to 0 there, so the
        // accumulator holds 0 as well: output 0 rather than 0 / 0. These sums are shifted out below.
        for (size_t k = 0; k < hopSize; ++k)
            if (windowSum[k] == 0.0f)
                windowSum[k] = 1.0f;

        const VectorView<const float> outputSums = windowSum.getSection (Length { hopSize });
        const size_t remaining = blockSize - hopSize;

        for (size_t c = 0; c < numChannels; ++c)
        {
            const VectorView<float> sums = accumulator.getChannel (c);
            sums.addProduct ({ inputBlock.getChannelPointer (c), blockSize }, synthesisWindow);

            const VectorView<float> output = outputHop.getChannel (c);
            std::memcpy (output.data(), sums.data(), hopSize * sizeof (float));
            output.divide (outputSums);

            std::memmove (sums.data(), sums.data() + hopSize, remaining * sizeof (float));
            std::memset (sums.data() + remaining, 0, hopSize * sizeof (float));
        }

        std::memmove (windowSum.data(), windowSum.data() + hopSize, remaining * sizeof (float));
        std::memset (windowSum.data() + remaining, 0, hopSize * sizeof (float));
    }

    size_t getBlockSize() const { return blockSize; }
    size_t getHopSize() const { return hopSize; }
    size_t getNumChannels() const { return numChannels; }

private:
    size_t blockSize = 0;
    size_t hopSize = 0;
    size_t numChannels = 0;
    AudioBlock accumulator;
    Vector<float> windowSum;
    Vector<float> windowProduct;
    Vector<float> synthesisWindow;
};
} // namespace tavrin::Algorithms
