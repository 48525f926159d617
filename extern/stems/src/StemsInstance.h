#pragma once

#include "StemsLowLatencyAlgorithm.h"
#include "StemsSampleRing.h"

#include "Algorithms/AudioBlock.h"

#include <cstddef>

namespace tavrin
{
// The stem separation engine behind the stems handle interface: the algorithm, an input store and an
// output ring that turn the algorithm's per-call sizes (which vary with the resamplers' phase) into
// one fixed output block per call.
//
// Calling protocol: ask getNumInputSamplesNeeded, pass exactly that many input samples (possibly 0),
// receive blockSize samples of every output channel. When one algorithm call yields less than a block
// (host rates below 44100 Hz, or blocks longer than a hop) the instance asks for the input of several
// calls at once and keeps what it does not use yet, so every call with the asked-for input succeeds.
// Not thread-safe: one thread at a time.
class StemsInstance
{
public:
    // Prepares the algorithm; throws what its preparation throws, std::bad_alloc included.
    StemsInstance (float sampleRate, size_t numChannels, size_t blockSize, int numThreads, bool extraOutput);

    StemsInstance (const StemsInstance&) = delete;
    StemsInstance& operator= (const StemsInstance&) = delete;

    // A result code of the handle interface: 0, 4 (null pointers or a count other than the one needed,
    // nothing changed), 5 (marked unusable) or 6 (a failure: an inference failed, whose hop is silent in
    // the block delivered, or another exception, after which the samples produced are kept).
    int process (const float* const* input, size_t numSamples, float* const* output);

    // 0 while the ring holds a block, else the input the next call needs.
    size_t getNumInputSamplesNeeded() const;
    // The most input one call can need.
    size_t getMaxInputBlockSize() const { return maxInputPerCall; }

    StemsLowLatencyAlgorithm& getAlgorithm() { return algorithm; }
    const StemsLowLatencyAlgorithm& getAlgorithm() const { return algorithm; }
    size_t getNumChannels() const { return numChannels; }
    size_t getBlockSize() const { return blockSize; }
    float getSampleRate() const { return sampleRate; }
    const StemsSampleRing& getOutputRing() const { return ring; }

    void markUnusable() { unusable = true; }

private:
    size_t getRunsNeeded (size_t missing) const;
    // False when an algorithm call failed on the way.
    bool runAlgorithmUntilABlockIsReady();

    float sampleRate;
    size_t numChannels;
    size_t numStems = 4;
    size_t blockSize;
    size_t outputBlockSize;
    StemsLowLatencyAlgorithm algorithm;
    AudioBlock outputScratch;
    StemsSampleRing ring;
    bool unusable = false;
    int numThreads;
    bool extraOutput;

    // Input taken from the caller but not yet given to the algorithm.
    AudioBlock storedInput;
    size_t numStoredInput = 0;
    // Bounds for the algorithm calls after the next one: their input is at most, their output at
    // least, these counts.
    size_t laterInputPerRun = 0;
    size_t laterOutputPerRun = 1;
    size_t maxInputPerCall = 0;
};
} // namespace tavrin
