#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/Precondition.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace tavrin::Algorithms
{
// Turns a stream of hops (hopSize samples) into overlapping frames: every output frame is the most recent
// blockSize samples, oldest first, with zeros in front until enough hops have come.
class Hopping
{
public:
    struct PrepareParameters
    {
        size_t blockSize = 0;
        size_t hopSize = 0;
        size_t numChannels = 0;
    };

    // Allocates and clears the frame. On failure the previous state stays.
    void prepare (const PrepareParameters& prepareParameters)
    {
        TAVRIN_CHECK_PREPARE (prepareParameters.blockSize > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.hopSize > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.hopSize <= prepareParameters.blockSize);
        TAVRIN_CHECK_PREPARE (prepareParameters.numChannels > 0);

        AudioBlock newFrame (prepareParameters.numChannels, prepareParameters.blockSize);
        newFrame.clear();

        frame = std::move (newFrame);
        blockSize = prepareParameters.blockSize;
        hopSize = prepareParameters.hopSize;
        numChannels = prepareParameters.numChannels;
    }

    // Drops the frame; unprepared again.
    void release()
    {
        frame.resize (0, 0);
        blockSize = hopSize = numChannels = 0;
    }

    void process (const AudioBlockView<const float>& inputHop, const AudioBlockView<float>& outputBlock)
    {
        TAVRIN_CHECK_PROCESS (inputHop.hasDimensions (numChannels, hopSize));
        TAVRIN_CHECK_PROCESS (outputBlock.hasDimensions (numChannels, blockSize));

        const size_t kept = blockSize - hopSize;
        for (size_t c = 0; c < numChannels; ++c)
        {
            float* samples = frame.getChannelPointer (c);
            std::memmove (samples, samples + hopSize, kept * sizeof (float));
            std::memmove (samples + kept, inputHop.getChannelPointer (c), hopSize * sizeof (float));
            std::memmove (outputBlock.getChannelPointer (c), samples, blockSize * sizeof (float));
        }
    }

    size_t getBlockSize() const { return blockSize; }
    size_t getHopSize() const { return hopSize; }
    size_t getNumChannels() const { return numChannels; }

private:
    AudioBlock frame;
    size_t blockSize = 0;
    size_t hopSize = 0;
    size_t numChannels = 0;
};
} // namespace tavrin::Algorithms
