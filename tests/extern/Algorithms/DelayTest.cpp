/*
 * Checks a multichannel delay against its definition, sample by sample and exactly, since a delay
 * only moves values and never computes with them. Seeded noise is cut into blocks that pass
 * through one Delay object in order, and its stored samples link one call to the next. The result
 * must therefore depend on the delay alone and not on where the cuts fall.
 */
#include "Algorithms/Delay.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace tavrin;
using namespace tavrin::testing;
using tavrin::Algorithms::Delay;

// The input run through the delay block by block, sections of one long block.
AudioBlock runDelay (Delay& delay, const AudioBlock& input, const std::vector<size_t>& lengths)
{
    // The lengths must add up to the input's length; a shorter list would leave the end of the
    // output unwritten.
    AudioBlock output (input.getNumChannels(), input.getNumSamples());
    size_t start = 0;
    for (size_t n : lengths)
    {
        delay.process (input.getSection (start, n), output.getSection (start, n));
        start += n;
    }
    return output;
}

// out[n] = in[n - d], zero before the input began.
void expectDelayedBy (const AudioBlock& output, const AudioBlock& input, size_t d)
{
    for (size_t c = 0; c < input.getNumChannels(); ++c)
        for (size_t i = 0; i < input.getNumSamples(); ++i)
        {
            // The test comes before the subtraction because both numbers are unsigned and i - d
            // would wrap for i < d.
            const float expected = i >= d ? input.getChannelPointer (c)[i - d] : 0.0f;
            ASSERT_EQ (output.getChannelPointer (c)[i], expected) << "delay " << d << ", channel " << c << ", sample " << i;
        }
}

TEST (Delay, MatchesANaiveDelayForAnyBlockLengths)
{
    const AudioBlock input = randomBlock (2, 5000, 11);
    for (size_t d : { 0u, 1u, 3u, 17u, 480u, 1024u })
    {
        // The splits are one whole block, single samples, blocks of 64, and random lengths from 0
        // to 3 d + 5, which mixes empty blocks with ones shorter and longer than the delay.
        for (const auto& lengths : { splitInto (5000, { 5000 }), splitInto (5000, { 1 }), splitInto (5000, { 64 }),
                                     randomSplit (5000, 3 * d + 5, unsigned (d) + 1) })
        {
            Delay delay;
            delay.prepare (2, d);
            EXPECT_EQ (delay.getDelay(), d);
            expectDelayedBy (runDelay (delay, input, lengths), input, d);
        }
    }
}

TEST (Delay, ThreeSamplesFedOneTwoAndFive)
{
    const AudioBlock input = randomBlock (1, 8, 3);
    Delay delay;
    delay.prepare (1, 3);
    // The first two blocks give 1 + 2 = 3 zeros, exactly the delay; the block of five then returns
    // input samples 0 to 4.
    expectDelayedBy (runDelay (delay, input, { 1, 2, 5 }), input, 3);
}

TEST (Delay, ResetPassesTheInputThrough)
{
    const AudioBlock input = randomBlock (2, 100, 5);
    Delay delay;
    delay.prepare (2, 10);
    // Leaves the last ten input samples inside the delay, which neither the reset nor the new
    // prepare may let through.
    runDelay (delay, input, { 100 });
    delay.reset();
    EXPECT_EQ (delay.getDelay(), 0u);
    expectDelayedBy (runDelay (delay, input, { 30, 70 }), input, 0);

    // Preparing again starts from silence.
    delay.prepare (2, 10);
    expectDelayedBy (runDelay (delay, input, { 7, 93 }), input, 10);
}

TEST (Delay, RejectsMismatchedBlocks)
{
    Delay delay;
    delay.prepare (2, 4);
    AudioBlock in (2, 8), shorter (2, 7), mono (1, 8), monoOut (1, 8);
    expectPreconditionFailure ([&] { delay.process (in, shorter); }, "Cannot process",
                               "inputBlock.hasSameDimensionsAs (outputBlock)", "Delay.h");
    // The two mono blocks match each other, so only the channel count fixed by prepare can refuse
    // them. That check needs a nonzero delay, here 4.
    expectPreconditionFailure ([&] { delay.process (mono, monoOut); }, "Cannot process",
                               "delay == 0 || inputBlock.getNumChannels() == fifo.getNumChannels()", "Delay.h");
}
} // namespace
