#pragma once

#include "Algorithms/AudioBlock.h"

#include <algorithm>
#include <cstddef>

namespace tavrin::Algorithms
{
// A multichannel ring of samples that takes and delivers views of any length, wrapping at its capacity.
// The fill is kept as a count of its own, so a full ring is told from an empty one: a push that does not
// fit is refused and a pop of more than the fill is refused (both return false and move nothing; a
// refused pop writes silence, so it never hands out stale samples). The storage side works through the
// virtual operations, which a derived class provides for its view types.
template <typename InputView, typename OutputView>
class FifoBase
{
public:
    size_t getCapacity() const { return capacity; }
    size_t getNumChannels() const { return numChannels; }
    size_t getReadPosition() const { return readPos; }
    size_t getWritePosition() const { return writePos; }
    size_t getNumReady() const { return numReady; }
    size_t getFreeSpace() const { return capacity - numReady; }

    // Sizes the storage (not cleared) and empties the ring.
    void prepare (size_t numChannelsToUse, size_t capacityToUse)
    {
        numChannels = numChannelsToUse;
        capacity = readPos = writePos = numReady = 0;
        allocate (capacityToUse);
        capacity = capacityToUse;
    }

    // Empties the ring and drops the storage.
    void reset()
    {
        capacity = readPos = writePos = numReady = 0;
        release();
    }

    // Appends all of the input's samples, or nothing when they do not fit or the input has fewer
    // channels than the ring.
    bool push (const InputView& input)
    {
        const size_t n = getNumInputSamples (input);
        if (n == 0)
            return true;
        if (n > getFreeSpace() || getNumInputChannels (input) < numChannels)
            return false;
        writeWrapped (input, 0, n);
        writePos = (writePos + n) % capacity;
        numReady += n;
        return true;
    }

    // Fills the whole output with the oldest samples. When the ring holds fewer, or the output has
    // more channels than the ring, the output is silenced and nothing is consumed.
    bool pop (const OutputView& output)
    {
        const size_t n = getNumOutputSamples (output);
        if (n == 0)
            return true;
        if (n > numReady || getNumOutputChannels (output) > numChannels)
        {
            clearOutput (output);
            return false;
        }
        readWrapped (output, 0, n);
        readPos = (readPos + n) % capacity;
        numReady -= n;
        return true;
    }

    // Appends count zeros, or nothing when they do not fit.
    bool pushSilence (size_t count)
    {
        if (count > getFreeSpace())
            return false;
        const InputView silence = getSilence();
        for (size_t i = 0; i < count; ++i)
        {
            writeToStorage (silence, 0, writePos, 1);
            writePos = (writePos + 1) % capacity;
        }
        numReady += count;
        return true;
    }

    // Copies count samples of every output channel straight from the input to the output.
    virtual void copyThrough (const InputView& input, size_t inputOffset, const OutputView& output, size_t outputOffset,
                              size_t count) const = 0;
    virtual size_t getNumInputSamples (const InputView& input) const = 0;
    virtual size_t getNumOutputSamples (const OutputView& output) const = 0;

protected:
    FifoBase() = default;
    FifoBase (const FifoBase&) = default;
    FifoBase (FifoBase&&) noexcept = default;
    FifoBase& operator= (const FifoBase&) = default;
    FifoBase& operator= (FifoBase&&) noexcept = default;
    ~FifoBase() = default; // never deleted through the base

    // numChannels x capacityToUse samples of storage, not cleared.
    virtual void allocate (size_t capacityToUse) = 0;
    virtual void release() = 0;
    // count samples of every storage channel from the input (from its start + inputOffset) to position.
    virtual void writeToStorage (const InputView& input, size_t inputOffset, size_t position, size_t count) = 0;
    // count samples of every output channel from position to the output (from its start + outputOffset).
    virtual void readFromStorage (const OutputView& output, size_t outputOffset, size_t position, size_t count) const = 0;
    virtual size_t getNumInputChannels (const InputView& input) const = 0;
    virtual size_t getNumOutputChannels (const OutputView& output) const = 0;
    virtual void clearOutput (const OutputView& output) const = 0;
    // One sample of zeros on every storage channel.
    virtual InputView getSilence() const = 0;

    // The caller makes sure that count fits: at most the free space when writing, the fill when reading.
    void writeWrapped (const InputView& input, size_t inputOffset, size_t count)
    {
        const size_t first = std::min (capacity - writePos, count);
        writeToStorage (input, inputOffset, writePos, first);
        writeToStorage (input, inputOffset + first, 0, count - first);
    }

    void readWrapped (const OutputView& output, size_t outputOffset, size_t count) const
    {
        const size_t first = std::min (capacity - readPos, count);
        readFromStorage (output, outputOffset, readPos, first);
        readFromStorage (output, outputOffset + first, 0, count - first);
    }

    size_t capacity = 0;
    size_t readPos = 0;
    size_t writePos = 0;
    size_t numChannels = 0;
    size_t numReady = 0;
};

// The float sample ring of the block framework.
class AudioSampleFifo final : public FifoBase<AudioBlockView<const float>, AudioBlockView<float>>
{
public:
    using InputView = AudioBlockView<const float>;
    using OutputView = AudioBlockView<float>;

    void copyThrough (const InputView& input, size_t inputOffset, const OutputView& output, size_t outputOffset,
                      size_t count) const override
    {
        if (count > 0)
            output.getSection (outputOffset, count).copyFrom (input.getSection (inputOffset, count));
    }

    size_t getNumInputSamples (const InputView& input) const override { return input.getNumSamples(); }
    size_t getNumOutputSamples (const OutputView& output) const override { return output.getNumSamples(); }

private:
    void allocate (size_t capacityToUse) override
    {
        storage.resize (numChannels, capacityToUse);
        silence.resize (numChannels, 1);
        silence.clear();
    }

    void release() override { storage.resize (0, 0); }

    void writeToStorage (const InputView& input, size_t inputOffset, size_t position, size_t count) override
    {
        if (count > 0)
            storage.getSection (position, count).copyFrom (input.getSection (inputOffset, count));
    }

    void readFromStorage (const OutputView& output, size_t outputOffset, size_t position, size_t count) const override
    {
        if (count > 0)
            output.getSection (outputOffset, count).copyFrom (InputView (storage).getSection (position, count));
    }

    size_t getNumInputChannels (const InputView& input) const override { return input.getNumChannels(); }
    size_t getNumOutputChannels (const OutputView& output) const override { return output.getNumChannels(); }
    void clearOutput (const OutputView& output) const override { output.clear(); }
    InputView getSilence() const override { return silence; }

    AudioBlock storage;
    AudioBlock silence;
};
} // namespace tavrin::Algorithms
