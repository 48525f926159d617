/*
 * Drives a ring of samples through writes and reads of ramp blocks and compares what comes out
 * with a running expected value. Sample values encode position and channel (1000 per channel), so
 * a lost, repeated or swapped sample shows up as a wrong number. Rejected calls are checked by
 * their exact exception text, then by reading the old contents back.
 */
#include "StemsSampleRing.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using tavrin::AudioBlock;
using tavrin::AudioBlockView;
using tavrin::StemsSampleRing;

AudioBlock makeRamp (size_t numChannels, size_t numSamples, float first)
{
    AudioBlock block (numChannels, numSamples);

    for (size_t c = 0; c < numChannels; ++c)
        for (size_t i = 0; i < numSamples; ++i)
            block.getChannelPointer (c)[i] = first + (float) i + 1000.0f * (float) c;

    return block;
}

void expectError (const std::function<void()>& operation, const std::string& message)
{
    try
    {
        operation();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ (std::string (error.what()), message);
    }
}

// Blocks of odd lengths wrap around the end of the storage many times and come back in order.
TEST (StemsSampleRing, ReturnsBlocksInOrderAcrossTheWrap)
{
    StemsSampleRing ring;
    ring.resize (2, 10);
    // One slot stays unused, so a ring resized to 10 holds at most 9 samples.
    EXPECT_EQ (ring.getFreeSpace(), 9u);

    float next = 0.0f, expected = 0.0f;

    for (int round = 0; round < 20; ++round)
    {
        // Lengths run 1 to 7 and repeat; the 20 rounds move 77 samples through 10 slots.
        const auto length = (size_t) (1 + round % 7);
        ring.write (makeRamp (2, length, next));
        next += (float) length;
        EXPECT_EQ (ring.getFillLevel(), length);

        AudioBlock out (2, length);
        ring.read (out);

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ (out.getChannelPointer (c)[i], expected + (float) i + 1000.0f * (float) c);

        expected += (float) length;
    }
}

TEST (StemsSampleRing, RejectsWhatDoesNotFitAndChangesNothing)
{
    StemsSampleRing ring;
    ring.resize (2, 8);
    ring.write (makeRamp (2, 5, 0.0f));

    // Size 8 holds 7 samples, and 5 are in, so 2 are free and a block of 3 misses by one.
    expectError ([&] { ring.write (makeRamp (2, 3, 0.0f)); }, "Block is too big to copy it to the buffer.");
    expectError ([&] { ring.write (makeRamp (3, 1, 0.0f)); }, "Block has incorrect number of channels.");

    AudioBlock tooLong (2, 6);
    expectError ([&] { ring.read (tooLong); }, "Not enough samples to fill the block.");
    AudioBlock wrongChannels (1, 1);
    expectError ([&] { ring.read (wrongChannels); }, "Block has incorrect number of channels.");

    EXPECT_EQ (ring.getFillLevel(), 5u);
    AudioBlock out (2, 5);
    ring.read (out);
    // Channel 1, index 4 of the ramp from 0: 4 + 1000.
    EXPECT_EQ (out.getChannelPointer (1)[4], 1004.0f);
}
} // namespace
