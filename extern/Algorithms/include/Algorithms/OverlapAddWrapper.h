#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/Hopping.h"
#include "Algorithms/OverlapAddStep.h"
#include "Algorithms/Precondition.h"
#include "Algorithms/VectorView.h"

#include <cstddef>

namespace tavrin::Algorithms
{
// Hopping, the analysis window, a frame stage and overlap-add in a chain: the frame stage sees windowed
// frames of blockSize samples, the caller sees hops in and hops out. With an identity stage the output is
// the input delayed by blockSize - hopSize samples, from the first sample on.
//
// FrameStage derives from OverlapAddWrapper<FrameStage> and provides, accessible to this class:
//     void processFrame (const AudioBlockView<const float>& analysisFrame, const AudioBlockView<float>& processedFrame);
// Both frames are numChannels x blockSize. The wrapper's getWrappedInputBlockSize and
// getWrappedOutputBlockSize (the hop size) are what a PushWrapper around the same class reads.
template <typename FrameStage>
class OverlapAddWrapper
{
public:
    using PrepareParameters = OverlapAddStep::PrepareParameters;

    // Allocates.
    void prepare (const PrepareParameters& prepareParameters)
    {
        TAVRIN_CHECK_PREPARE (prepareParameters.blockSize > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.hopSize > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.hopSize <= prepareParameters.blockSize);
        TAVRIN_CHECK_PREPARE (prepareParameters.numChannels > 0);
        TAVRIN_CHECK_PREPARE (prepareParameters.analysisWindow != nullptr);

        hopping.prepare ({ prepareParameters.blockSize, prepareParameters.hopSize, prepareParameters.numChannels });
        overlapAddStep.prepare (prepareParameters);
        analysisFrame.resize (prepareParameters.numChannels, prepareParameters.blockSize);
        processedFrame.resize (prepareParameters.numChannels, prepareParameters.blockSize);
        analysisWindow.resize (prepareParameters.blockSize);
        prepareParameters.analysisWindow (analysisWindow);
    }

    // Drops all storage; unprepared again.
    void release()
    {
        hopping.release();
        overlapAddStep.release();
        analysisFrame.resize (0, 0);
        processedFrame.resize (0, 0);
        analysisWindow.release();
    }

    // One hop of hopSize samples in, one out.
    void process (const AudioBlockView<const float>& inputHop, const AudioBlockView<float>& outputHop)
    {
        hopping.process (inputHop, analysisFrame);
        for (size_t c = 0; c < analysisFrame.getNumChannels(); ++c)
            analysisFrame.getChannel (c).multiply (analysisWindow);
        static_cast<FrameStage&> (*this).processFrame (AudioBlockView<const float> (analysisFrame), processedFrame);
        overlapAddStep.process (processedFrame, outputHop);
    }

    size_t getLatency() const { return hopping.getBlockSize() - hopping.getHopSize(); }
    size_t getWrappedInputBlockSize() const { return hopping.getHopSize(); }
    size_t getWrappedOutputBlockSize() const { return overlapAddStep.getHopSize(); }

protected:
    OverlapAddWrapper() = default;
    ~OverlapAddWrapper() = default;

    Hopping hopping;
    OverlapAddStep overlapAddStep;
    AudioBlock analysisFrame;
    AudioBlock processedFrame;
    Vector<float> analysisWindow;
};
} // namespace tavrin::Algorithms
