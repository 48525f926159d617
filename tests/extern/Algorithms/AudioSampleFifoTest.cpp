/*
 * Checks a multichannel ring of float samples whose push and pop either take the whole block or
 * refuse it. The inputs are ramps whose values encode channel and position, so a swapped channel,
 * a lost sample or a stale one shows up as a wrong number. The fixed cases pin the edges one at a
 * time: the wrap, a full ring, an empty one, a wrong channel count and a ring without storage. The
 * last test then mixes random pushes and pops and compares the ring with a std::deque after each
 * step.
 */
#include "Algorithms/AudioSampleFifo.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace
{
using namespace tavrin;
using tavrin::Algorithms::AudioSampleFifo;

// Channel c of sample i holds 100 c + first + i.
AudioBlock ramp (size_t numChannels, size_t numSamples, float first)
{
    AudioBlock block (numChannels, numSamples);
    for (size_t c = 0; c < numChannels; ++c)
        for (size_t i = 0; i < numSamples; ++i)
            block.getChannelPointer (c)[i] = 100.0f * float (c) + first + float (i);
    return block;
}

// The comparison is exact because the ramps hold whole numbers far below 2^24, which float
// represents without rounding.
void expectRamp (const AudioBlock& block, float first)
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            EXPECT_EQ (block.getChannelPointer (c)[i], 100.0f * float (c) + first + float (i)) << "channel " << c << ", sample " << i;
}

void expectSilent (const AudioBlock& block)
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            EXPECT_EQ (block.getChannelPointer (c)[i], 0.0f);
}

AudioBlock filled (size_t numChannels, size_t numSamples, float value)
{
    AudioBlock block (numChannels, numSamples);
    for (size_t c = 0; c < numChannels; ++c)
        block.getChannel (c).fill (value);
    return block;
}

TEST (AudioSampleFifo, DeliversSamplesInOrderAcrossTheWrap)
{
    AudioSampleFifo fifo;
    fifo.prepare (2, 5);
    EXPECT_EQ (fifo.getNumReady(), 0u);

    // Pushing 1 2 3 and popping two leaves the 3 unread at position 2, with the write position at
    // 3.
    ASSERT_TRUE (fifo.push (ramp (2, 3, 1.0f)));
    AudioBlock two (2, 2);
    ASSERT_TRUE (fifo.pop (two));
    expectRamp (two, 1.0f);

    // Writes positions 3, 4, 0 and 1: the ring wraps on both sides.
    ASSERT_TRUE (fifo.push (ramp (2, 4, 4.0f)));
    // One sample left plus four new ones fill all five slots. The write position is (3 + 4) mod 5
    // = 2, equal to the read position, so the fill cannot be told from the positions alone.
    EXPECT_EQ (fifo.getNumReady(), 5u);
    EXPECT_EQ (fifo.getWritePosition(), 2u);
    AudioBlock five (2, 5);
    ASSERT_TRUE (fifo.pop (five));
    // The leftover 3 and the second ramp 4 5 6 7 join into one ramp, so a single check covers both
    // pushes.
    expectRamp (five, 3.0f);
    EXPECT_EQ (fifo.getNumReady(), 0u);
    EXPECT_EQ (fifo.getReadPosition(), fifo.getWritePosition());
}

TEST (AudioSampleFifo, AFullRingRefusesMoreAndKeepsItsUnreadSamples)
{
    AudioSampleFifo fifo;
    fifo.prepare (2, 4);
    ASSERT_TRUE (fifo.push (ramp (2, 4, 1.0f)));
    EXPECT_EQ (fifo.getNumReady(), 4u); // full, and not mistaken for empty
    EXPECT_EQ (fifo.getFreeSpace(), 0u);

    EXPECT_FALSE (fifo.push (ramp (2, 1, 50.0f)));
    EXPECT_FALSE (fifo.pushSilence (1));
    EXPECT_EQ (fifo.getNumReady(), 4u);

    AudioBlock out (2, 4);
    ASSERT_TRUE (fifo.pop (out));
    expectRamp (out, 1.0f);

    // A push larger than the free space takes nothing at all.
    fifo.push (ramp (2, 3, 10.0f));
    EXPECT_FALSE (fifo.push (ramp (2, 2, 20.0f)));
    AudioBlock three (2, 3);
    ASSERT_TRUE (fifo.pop (three));
    expectRamp (three, 10.0f);
}

TEST (AudioSampleFifo, ReadingPastTheFillIsRefusedWithSilence)
{
    AudioSampleFifo fifo;
    fifo.prepare (2, 8);

    // The 99s show that the refused pop itself wrote the zeros and did not just leave the block
    // alone.
    AudioBlock out = filled (2, 3, 99.0f);
    EXPECT_FALSE (fifo.pop (out)); // empty
    expectSilent (out);

    fifo.push (ramp (2, 2, 1.0f));
    out = filled (2, 3, 99.0f);
    EXPECT_FALSE (fifo.pop (out)); // holds 2 of 3: nothing stale, nothing consumed
    expectSilent (out);
    EXPECT_EQ (fifo.getNumReady(), 2u);

    AudioBlock two (2, 2);
    ASSERT_TRUE (fifo.pop (two));
    expectRamp (two, 1.0f);
}

TEST (AudioSampleFifo, ChannelMismatchesAndAnUnpreparedRingAreRefused)
{
    AudioSampleFifo fifo;
    fifo.prepare (2, 8);
    EXPECT_FALSE (fifo.push (ramp (1, 2, 1.0f)));
    EXPECT_EQ (fifo.getNumReady(), 0u);
    fifo.push (ramp (2, 2, 1.0f));
    // The destination has one channel more than the ring, and all three must still be silenced.
    AudioBlock wide = filled (3, 2, 99.0f);
    EXPECT_FALSE (fifo.pop (wide));
    expectSilent (wide);
    EXPECT_EQ (fifo.getNumReady(), 2u);

    AudioSampleFifo unprepared;
    EXPECT_FALSE (unprepared.push (ramp (2, 1, 1.0f)));
    AudioBlock one = filled (2, 1, 99.0f);
    EXPECT_FALSE (unprepared.pop (one));
    expectSilent (one);
    // A push of nothing succeeds even where there is no storage, because zero samples always fit.
    EXPECT_TRUE (unprepared.push (AudioBlockView<const float>()));
    EXPECT_TRUE (unprepared.pushSilence (0));

    // Reset gives up the capacity too: the ring is back in its unprepared state and refuses
    // samples until the next prepare.
    fifo.reset();
    EXPECT_EQ (fifo.getCapacity(), 0u);
    EXPECT_EQ (fifo.getNumReady(), 0u);
    EXPECT_FALSE (fifo.push (ramp (2, 1, 1.0f)));
}

TEST (AudioSampleFifo, PushSilenceAppendsZeros)
{
    AudioSampleFifo fifo;
    fifo.prepare (2, 6);
    // Push and pop leave both positions at 4 of 6, with old ramp values still in slots 0 to 3.
    // Silence that only moved the write position would wrap and expose the one in slot 0.
    fifo.push (ramp (2, 4, 1.0f));
    AudioBlock four (2, 4);
    fifo.pop (four);

    EXPECT_TRUE (fifo.pushSilence (0));
    EXPECT_EQ (fifo.getNumReady(), 0u);
    EXPECT_EQ (fifo.getWritePosition(), 4u);

    ASSERT_TRUE (fifo.pushSilence (3)); // positions 4, 5, 0 held ramp samples before
    fifo.push (ramp (2, 1, 7.0f));
    AudioBlock silence (2, 3);
    fifo.pop (silence);
    expectSilent (silence);
    AudioBlock last (2, 1);
    fifo.pop (last);
    expectRamp (last, 7.0f);
}

// Random pushes and pops against a queue: every accepted sample comes out once, in order; refused
// calls change nothing.
TEST (AudioSampleFifo, MatchesAQueueUnderRandomTraffic)
{
    // Lengths go up to 20, so two long calls in a row can overfill or drain the 37 slots, and the
    // wrap falls at changing offsets.
    constexpr size_t capacity = 37;
    AudioSampleFifo fifo;
    fifo.prepare (2, capacity);
    std::deque<float> model;
    std::mt19937 engine (7);
    std::uniform_int_distribution<size_t> length (0, 20);
    float next = 1.0f;

    for (int step = 0; step < 4000; ++step)
    {
        const size_t n = length (engine);
        if (engine() % 2 == 0)
        {
            AudioBlock in = ramp (2, n, next);
            // The subtraction cannot go below zero, since the model grows only by pushes that fit.
            const bool fits = n <= capacity - model.size();
            ASSERT_EQ (fifo.push (in), fits);
            if (fits)
                for (size_t i = 0; i < n; ++i)
                    model.push_back (next + float (i));
            // Advances after a refused push as well, so those values are never used again and any
            // that leaked into the ring would be noticed.
            next += float (n);
        }
        else
        {
            AudioBlock out (2, n);
            const bool available = n <= model.size();
            ASSERT_EQ (fifo.pop (out), available);
            for (size_t i = 0; i < n && available; ++i)
            {
                ASSERT_EQ (out.getChannelPointer (0)[i], model.front());
                ASSERT_EQ (out.getChannelPointer (1)[i], model.front() + 100.0f);
                model.pop_front();
            }
        }
        ASSERT_EQ (fifo.getNumReady(), model.size());
    }
}
} // namespace
