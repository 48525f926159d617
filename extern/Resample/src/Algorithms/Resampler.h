#pragma once

#include "Algorithms/AudioBlock.h"
#include "Algorithms/VectorView.h"

#include <cstddef>
#include <optional>

namespace tavrin::Algorithms
{
// Converts a multichannel block between two sample rates, one sinc resampler per channel. One side has
// a fixed block size: either every call takes maxFixedBlockSize input frames and yields however many
// output frames that gives, or every call yields maxFixedBlockSize output frames from however many
// input frames that needs. The variable side changes from call to call with the resampler's phase, so
// ask getInputBlockSize / getOutputBlockSize before every call; getMaxInputBlockSize and
// getMaxOutputBlockSize bound them for as long as the resampler stays prepared.
//
// prepare allocates; process does not. Not thread-safe.
class Resampler
{
public:
    struct Parameters
    {
        size_t numChannels = 0;
        float inputSampleRate = 0.0f;
        float outputSampleRate = 0.0f;
        bool isInputFixed = false;
        size_t maxFixedBlockSize = 0;
        std::optional<int> interpolatorLength; // zero crossings per filter wing, 1..120; 16 when absent
    };

    // The largest fixed block and the widest rate ratio (either way) prepare accepts.
    static constexpr size_t maxSupportedBlockSize = size_t (1) << 20;
    static constexpr float maxSupportedRatio = 256.0f;

    Resampler() = default;
    Resampler (const Resampler&) = delete;
    Resampler& operator= (const Resampler&) = delete;
    ~Resampler();

    // Throws std::runtime_error ("Cannot prepare ...") for bad parameters, changing nothing, and
    // std::bad_alloc when an instance cannot be created, leaving the resampler unprepared. Preparing a
    // prepared resampler replaces its instances and starts afresh.
    void prepare (const Parameters& parameters);
    // inputBlock: getNumChannels() x getInputBlockSize(); outputBlock: getNumChannels() x
    // getOutputBlockSize(), both read before the call. Throws std::runtime_error ("Cannot process ...")
    // on any other size and then changes nothing.
    void process (AudioBlockView<const float> inputBlock, AudioBlockView<float> outputBlock);
    void release();

    size_t getInputBlockSize() const;
    size_t getOutputBlockSize() const;
    int getLatency() const;
    size_t getMaxInputBlockSize() const { return inputBlockSize; }
    size_t getMaxOutputBlockSize() const { return outputBlockSize; }
    size_t getNumChannels() const { return resampleInstances.size(); }
    bool isPrepared() const { return prepared; }

private:
    static bool isSupportedConversion (float inputRate, float outputRate);
    static size_t getFirstInputFramesNeeded (int interpolatorLength, int numOutputFrames, float inRate, float outRate);
    void destroyInstances();

    bool prepared = false;
    float inputSampleRate = 0.0f;
    float outputSampleRate = 0.0f;
    bool isInputFixed = false;
    size_t inputBlockSize = 0;
    size_t outputBlockSize = 0;
    Vector<void*> resampleInstances;
    size_t maxFixedBlockSize = 0;
};
} // namespace tavrin::Algorithms
