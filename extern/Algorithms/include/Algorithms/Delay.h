#pragma once

#include "Algorithms/AudioSampleFifo.h"
#include "Algorithms/Precondition.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tavrin::Algorithms
{
// A fixed multichannel delay line: the output is the input delayed by exactly `delay` samples, for any
// block length. The ring holds `delay` samples between calls. Input and output must not share memory.
// Unprepared (or after reset) the delay is 0 and the input passes straight through.
class Delay
{
public:
    // Allocates; on failure the previous delay stays as it was.
    void prepare (size_t numChannels, size_t delayInSamples)
    {
        AudioSampleFifo ring;
        ring.prepare (numChannels, delayInSamples + 2);
        ring.pushSilence (delayInSamples);
        fifo = std::move (ring);
        delay = delayInSamples;
    }

    // Delay 0, storage dropped.
    void reset()
    {
        delay = 0;
        fifo.reset();
    }

    size_t getDelay() const { return delay; }
    size_t getNumChannels() const { return fifo.getNumChannels(); }

    void process (const AudioBlockView<const float>& inputBlock, const AudioBlockView<float>& outputBlock)
    {
        TAVRIN_CHECK_PROCESS (inputBlock.hasSameDimensionsAs (outputBlock));

        const size_t numSamples = outputBlock.getNumSamples();
        if (numSamples == 0)
            return;

        // A delayed block reads and writes every channel of the ring.
        TAVRIN_CHECK_PROCESS (delay == 0 || inputBlock.getNumChannels() == fifo.getNumChannels());

        // The ring supplies the first `fill` output samples; the rest come straight from the input, and
        // the input's last `fill` samples stay behind for the next call.
        const size_t fill = fifo.getNumReady();
        const size_t fromRing = std::min (numSamples, fill);
        const size_t passedThrough = numSamples - fromRing;

        fifo.pop (outputBlock.getSection (0, fromRing));
        fifo.copyThrough (inputBlock, 0, outputBlock, fromRing, passedThrough);
        fifo.push (inputBlock.getSection (passedThrough, numSamples - passedThrough));
    }

private:
    size_t delay = 0;
    AudioSampleFifo fifo;
};
} // namespace tavrin::Algorithms
