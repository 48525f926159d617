/*
 * Moves audio through a circular buffer: write copies a block in at writeIndex, read copies the
 * oldest samples out from readIndex, and both wrap at the capacity. Equal indices mean an empty
 * ring, so one slot stays unused to tell full from empty. Both check channel count and length
 * before they copy anything.
 */
#include "StemsSampleRing.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tavrin
{
void StemsSampleRing::resize (size_t numChannels, size_t newCapacity)
{
    storage.resize (numChannels, newCapacity);
    storage.clear();
    capacity = newCapacity;
    readIndex = 0;
    writeIndex = 0;
}

size_t StemsSampleRing::getFillLevel() const
{
    // With capacity 8, readIndex 6 and writeIndex 2, the data wraps and the level is 2 + 8 - 6 =
    // 4.
    return writeIndex >= readIndex ? writeIndex - readIndex : writeIndex + capacity - readIndex;
}

size_t StemsSampleRing::getFreeSpace() const
{
    // The test for zero keeps the unsigned subtraction from wrapping before the first resize.
    return (capacity > 0 ? capacity - 1 : 0) - getFillLevel();
}

void StemsSampleRing::write (const AudioBlockView<const float>& block)
{
    if (block.getNumChannels() != storage.getNumChannels())
        throw std::runtime_error ("Block has incorrect number of channels.");

    const auto length = block.getNumSamples();

    if (length > getFreeSpace())
        throw std::runtime_error ("Block is too big to copy it to the buffer.");

    // With capacity 0 just an empty block gets this far, and returning here spares it the modulo
    // by zero below.
    if (length == 0)
        return;

    // Capacity 8, writeIndex 6, length 5: two samples go to the end, three to the front, and
    // writeIndex becomes 3.
    const auto first = std::min (length, capacity - writeIndex);

    for (size_t c = 0; c < storage.getNumChannels(); ++c)
    {
        auto* destination = storage.getChannelPointer (c);
        const auto* source = block.getChannelPointer (c);
        std::memcpy (destination + writeIndex, source, first * sizeof (float));
        std::memcpy (destination, source + first, (length - first) * sizeof (float));
    }

    writeIndex = (writeIndex + length) % capacity;
}

void StemsSampleRing::read (const AudioBlockView<float>& block)
{
    if (block.getNumChannels() != storage.getNumChannels())
        throw std::runtime_error ("Block has incorrect number of channels.");

    const auto length = block.getNumSamples();

    if (getFillLevel() < length)
        throw std::runtime_error ("Not enough samples to fill the block.");

    if (length == 0)
        return;

    const auto first = std::min (length, capacity - readIndex);

    for (size_t c = 0; c < storage.getNumChannels(); ++c)
    {
        const auto* source = storage.getChannelPointer (c);
        auto* destination = block.getChannelPointer (c);
        std::memcpy (destination, source + readIndex, first * sizeof (float));
        std::memcpy (destination + first, source, (length - first) * sizeof (float));
    }

    readIndex = (readIndex + length) % capacity;
}
} // namespace tavrin
