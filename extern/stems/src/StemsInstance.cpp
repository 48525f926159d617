/*
 * Delivers fixed-size output blocks from an algorithm whose input and output sizes vary from call
 * to call. Each process call appends the caller's samples to storedInput, runs the algorithm until
 * the ring holds a block, and reads that block out. Input left over stays at the front of the
 * store and reduces the next request. The request and the buffer sizes rest on the same per-run
 * bounds, at most laterInputPerRun in and at least laterOutputPerRun out, so these must change
 * together.
 */
#include "StemsInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace tavrin
{
namespace
{
size_t divideRoundingUp (size_t numerator, size_t denominator) { return (numerator + denominator - 1) / denominator; }
} // namespace

StemsInstance::StemsInstance (float sampleRateToUse, size_t numChannelsToUse, size_t blockSizeToUse, int numThreadsToUse, bool extraOutputToUse)
    : sampleRate (sampleRateToUse),
      numChannels (numChannelsToUse),
      blockSize (blockSizeToUse),
      outputBlockSize (blockSizeToUse),
      numThreads (numThreadsToUse),
      extraOutput (extraOutputToUse)
{
    // Must come first: the sizes read from the algorithm below depend on this configuration.
    algorithm.prepare ({ sampleRate, numChannels, numThreads, extraOutput });

    // A run starts only while the ring holds less than a block, so it must take blockSize - 1
    // samples plus the largest algorithm output; the latency terms come on top.
    const auto capacity = std::max (blockSize - 1, algorithm.getLatency()) + blockSize + 2 * algorithm.getResamplingLatency()
                          + algorithm.getMaxOutputBlockSize();

    if (capacity == 0)
        throw std::runtime_error ("instance is not initialized");

    ring.resize (algorithm.getNumOutputChannels(), capacity);
    outputScratch.resize (algorithm.getNumOutputChannels(), algorithm.getMaxOutputBlockSize());
    outputScratch.clear();

    // Every algorithm call but the very first finds the resamplers' look-ahead filled: it needs at most
    // a hop's worth of host samples rounded up, and yields at least that rounded down less one. The
    // next call's figures are always known exactly.
    if (algorithm.isResampling())
    {
        const auto hostSamplesPerHop = (double) StemsLowLatencyAlgorithm::hopSize * (double) sampleRate
                                       / (double) StemsLowLatencyAlgorithm::internalSampleRate;
        laterInputPerRun = std::min (algorithm.getMaxInputBlockSize(), (size_t) std::ceil (hostSamplesPerHop) + 1);
        laterOutputPerRun = std::max<size_t> (1, (size_t) std::floor (hostSamplesPerHop) - 1);
    }
    else
    {
        laterInputPerRun = StemsLowLatencyAlgorithm::hopSize;
        laterOutputPerRun = StemsLowLatencyAlgorithm::hopSize;
    }

    // The first call is the worst case: an empty ring and the shortest algorithm output.
    maxInputPerCall = algorithm.getMaxInputBlockSize() + (getRunsNeeded (outputBlockSize) - 1) * laterInputPerRun;
    storedInput.resize (numChannels, maxInputPerCall + laterInputPerRun);
    storedInput.clear();
}

// Counts the runs that surely yield the missing samples, using the exact output of the next run
// and the lower bound for later ones. Missing 1000 with 300 from the next and at least 400 from
// each later run gives 1 + ceil(700 / 400) = 3.
size_t StemsInstance::getRunsNeeded (size_t missing) const
{
    const auto nextOutput = algorithm.getOutputBlockSize();

    if (nextOutput >= missing)
        return 1;

    return 1 + divideRoundingUp (missing - nextOutput, laterOutputPerRun);
}

size_t StemsInstance::getNumInputSamplesNeeded() const
{
    const auto fill = ring.getFillLevel();

    if (fill >= outputBlockSize)
        return 0;

    const auto runs = getRunsNeeded (outputBlockSize - fill);
    // An upper bound, since later runs may take less. What they leave is subtracted next time:
    // 1200 needed with 150 stored asks for 1050.
    const auto needed = algorithm.getInputBlockSize() + (runs - 1) * laterInputPerRun;
    return needed > numStoredInput ? needed - numStoredInput : 0;
}

// A failed run does not end the loop; the remaining runs still go ahead and the failure is
// reported once at the end.
bool StemsInstance::runAlgorithmUntilABlockIsReady()
{
    bool failed = false;

    while (ring.getFillLevel() < outputBlockSize)
    {
        const auto inputSize = algorithm.getInputBlockSize();

        // A run needs its whole input; without this check it would read past the stored samples.
        if (numStoredInput < inputSize)
            break;

        // Read before the call: both describe this call.
        const auto outputSize = algorithm.getOutputBlockSize();
        const AudioBlockView<const float> input { storedInput.getChannelPointers().data(), numChannels, inputSize };
        const AudioBlockView<float> output { outputScratch.getChannelPointers().data(), outputScratch.getNumChannels(), outputSize };

        // A failed inference has still filled the output (a silent hop): keep it, so that the stems
        // stay in step with the input.
        try
        {
            algorithm.process (input, output);
        }
        catch (const std::exception&)
        {
            failed = true;
        }

        ring.write (output);

        numStoredInput -= inputSize;

        // Moves the unused samples to the front, where the next run reads; the ranges can overlap,
        // hence memmove.
        for (size_t c = 0; c < numChannels; ++c)
            std::memmove (storedInput.getChannelPointer (c), storedInput.getChannelPointer (c) + inputSize, numStoredInput * sizeof (float));
    }

    return ! failed;
}

int StemsInstance::process (const float* const* input, size_t numSamples, float* const* output)
{
    if (unusable)
        return 5;

    // Required even when no samples are due, so a call with a count of 0 still has to pass a
    // non-null input.
    if (input == nullptr)
        return 4;

    if (numSamples != getNumInputSamplesNeeded() || output == nullptr)
        return 4;

    try
    {
        if (numSamples > 0)
        {
            if (numStoredInput + numSamples > storedInput.getNumSamples())
                throw std::runtime_error ("Block is too big to copy it to the buffer.");

            // Appended behind the leftovers, so the algorithm sees one continuous stream.
            for (size_t c = 0; c < numChannels; ++c)
                std::memcpy (storedInput.getChannelPointer (c) + numStoredInput, input[c], numSamples * sizeof (float));

            numStoredInput += numSamples;
        }

        const auto succeeded = runAlgorithmUntilABlockIsReady();

        // Read before the failure is reported, so that a failed inference still delivers its block
        // and uses it up.
        ring.read (AudioBlockView<float> { output, algorithm.getNumOutputChannels(), outputBlockSize });

        if (! succeeded)
            return 6;
    }
    catch (const std::exception&)
    {
        // Exceptions stop here and become a result code; they do not reach the caller.
        return 6;
    }

    return 0;
}
} // namespace tavrin
