#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/AudioSampleFifo.h"
#include "Algorithms/BlockSize.h"
#include "Algorithms/Precondition.h"

#include <cstddef>
#include <numeric>
#include <optional>
#include <utility>

namespace tavrin::Algorithms
{
// Runs a stage that works on blocks of one fixed size W behind a host that delivers blocks of another
// (fixed or variable) size, at the latency that getLatency reports.
//
// WrappedStage derives from PushWrapper<WrappedStage> and provides, accessible to this class:
//     size_t getWrappedInputBlockSize() const;   // W
//     size_t getWrappedOutputBlockSize() const;  // must equal W
//     void processWrapped (const AudioBlockView<const float>& input, const AudioBlockView<float>& output);
// processWrapped gets W samples in and fills W samples out; unprepared, it gets the host's blocks as they are.
template <typename WrappedStage>
class PushWrapper
{
public:
    struct Params
    {
        size_t numChannels = 0;
        BlockSize blockSize; // the host's: a maximum or an exact size
    };

    // Allocates. On any failure the wrapper stays exactly as it was.
    void prepare (const Params& params)
    {
        TAVRIN_CHECK_PREPARE (params.numChannels > 0);
        TAVRIN_CHECK_PREPARE (params.blockSize.isMax() || params.blockSize.isExact());

        const BlockSize wrappedInputBlockSize = exactly (stage().getWrappedInputBlockSize());
        const BlockSize wrappedOutputBlockSize = exactly (stage().getWrappedOutputBlockSize());
        TAVRIN_CHECK_PREPARE (wrappedInputBlockSize.canBeMergedWith (wrappedOutputBlockSize));
        // A stage of empty blocks would never drain the input.
        TAVRIN_CHECK_PREPARE (wrappedInputBlockSize.min > 0);

        const size_t wrapped = wrappedInputBlockSize.min;
        const size_t hostMax = *params.blockSize.max;
        const size_t latency = latencyFor (params.blockSize, wrapped);

        // Everything is built aside and only then swapped in, so a failed allocation changes nothing.
        AudioSampleFifo newInputFifo;
        newInputFifo.prepare (params.numChannels, wrapped + hostMax);
        AudioSampleFifo newOutputFifo;
        newOutputFifo.prepare (params.numChannels, hostMax + latency + 1);
        newOutputFifo.pushSilence (latency); // so the output never runs dry
        AudioBlock newWrappedInput (params.numChannels, wrapped);
        AudioBlock newWrappedOutput (params.numChannels, wrapped);

        hostBlockSize = params.blockSize;
        wrappedBlockSize = wrapped;
        inputFifo = std::move (newInputFifo);
        outputFifo = std::move (newOutputFifo);
        wrappedInput = std::move (newWrappedInput);
        wrappedOutput = std::move (newWrappedOutput);
    }

    // Input and output may be the same channels: the input is taken before the output is written.
    void process (const AudioBlockView<const float>& inputBlock, const AudioBlockView<float>& outputBlock)
    {
        TAVRIN_CHECK_PROCESS (getInputBlockSize().matches (inputBlock.getNumSamples()));
        TAVRIN_CHECK_PROCESS (getOutputBlockSize().matches (outputBlock.getNumSamples()));

        if (wrappedBlockSize == 0)
        {
            stage().processWrapped (inputBlock, outputBlock);
            return;
        }

        if (inputBlock.getNumSamples() == 0 && outputBlock.getNumSamples() == 0)
            return;

        TAVRIN_CHECK_PROCESS (inputBlock.getNumChannels() == inputFifo.getNumChannels());
        TAVRIN_CHECK_PROCESS (outputBlock.getNumChannels() == inputFifo.getNumChannels());
        // The latency holds only while every sample in gives one sample out.
        TAVRIN_CHECK_PROCESS (inputBlock.getNumSamples() == outputBlock.getNumSamples());

        inputFifo.push (inputBlock);

        const size_t wrapped = wrappedBlockSize;
        while (inputFifo.getCapacity() != 0 && inputFifo.getNumReady() >= wrapped)
        {
            inputFifo.pop (wrappedInput);
            stage().processWrapped (wrappedInput, wrappedOutput);
            outputFifo.push (wrappedOutput);
        }

        // After a reset both rings are empty and this writes silence.
        outputFifo.pop (outputBlock);
    }

    // Empties both rings and drops their storage and the two work blocks. The wrapped size stays; the
    // owner prepares again before it processes again (until then the output is silence).
    void reset()
    {
        inputFifo.reset();
        outputFifo.reset();
        wrappedInput.resize (0, 0);
        wrappedOutput.resize (0, 0);
    }

    bool isPrepared() const { return wrappedBlockSize != 0; }
    // W; absent until prepared.
    std::optional<size_t> getWrappedBlockSize() const { return isPrepared() ? std::optional<size_t> (wrappedBlockSize) : std::nullopt; }
    const BlockSize& getInputBlockSize() const { return hostBlockSize; }
    const BlockSize& getOutputBlockSize() const { return hostBlockSize; }

    // 0 unprepared; W for a host size given as a maximum; W - gcd (host size, W) for an exact one.
    size_t getLatency() const
    {
        return isPrepared() ? latencyFor (hostBlockSize, wrappedBlockSize) : 0;
    }

protected:
    PushWrapper() = default;
    ~PushWrapper() = default;

private:
    WrappedStage& stage() { return static_cast<WrappedStage&> (*this); }

    static BlockSize exactly (size_t n) { return { n, n }; }

    static size_t latencyFor (const BlockSize& host, size_t wrapped)
    {
        // Exact host blocks and W meet every lcm (host, W) samples: all but gcd (host, W) samples of a
        // wrapped block must be buffered ahead. std::gcd (0, W) is W.
        return host.isExact() ? wrapped - std::gcd (host.min, wrapped) : wrapped;
    }

    BlockSize hostBlockSize { 0, std::nullopt };
    size_t wrappedBlockSize = 0; // W; 0 until prepared (a stage never has W = 0)
    AudioSampleFifo inputFifo;
    AudioSampleFifo outputFifo;
    AudioBlock wrappedInput;
    AudioBlock wrappedOutput;
};
} // namespace tavrin::Algorithms
