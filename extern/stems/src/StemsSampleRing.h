#pragma once

#include "Algorithms/AudioBlock.h"

#include <cstddef>

namespace tavrin
{
// A multichannel ring of samples with a fixed capacity, holding at most capacity - 1 samples per
// channel. Writes and reads move whole blocks; a block that does not fit, or asks for more than the
// ring holds, throws std::runtime_error and changes nothing.
class StemsSampleRing
{
public:
    void resize (size_t numChannels, size_t capacity);

    void write (const AudioBlockView<const float>& block);
    void read (const AudioBlockView<float>& block);

    size_t getCapacity() const { return capacity; }
    size_t getNumChannels() const { return storage.getNumChannels(); }
    size_t getFillLevel() const;
    size_t getFreeSpace() const;

private:
    size_t capacity = 0;
    size_t readIndex = 0;
    size_t writeIndex = 0;
    AudioBlock storage;
};
} // namespace tavrin
