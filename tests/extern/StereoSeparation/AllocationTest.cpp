/*
 * Runs the engine's block callback and the measurement ring under allocation counters and expects
 * zero on the calling thread. Counter values are read before and after, and CountedScope surrounds
 * just the calls under test, leaving buffer setup and pulls outside it. The first test shows that
 * the counters react at all, which gives the zeros in the other two their meaning.
 */
#include "AllocationCounter.h"
#include "FocusEqTestHelpers.h"
#include "MeasurementFifo.h"
#include "StereoSeparationProcessorImpl.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
using namespace focustest;
using AllocationCounter::allocationsOnThisThread;
using AllocationCounter::CountedScope;
using AllocationCounter::releasesOnThisThread;

TEST (AllocationCounter, SeesAllocationsOnThisThread)
{
    const auto before = allocationsOnThisThread();
    {
        CountedScope counted;
        // A new-expression may be elided; a container's allocation may not.
        std::vector<int> probe (3);
        EXPECT_EQ (probe.size(), 3u);
        tavrin::Vector<float> floats (16);
    }
    // One allocation comes from the std::vector and one from the tavrin::Vector, so both kinds of
    // container are seen.
    EXPECT_EQ (allocationsOnThisThread() - before, 2);
}

TEST (FocusEqRealTime, ProcessingAndPublishingNeverAllocateOrRelease)
{
    FakeNode node;
    FakeParameters parameters;
    juce::int64 now = 0;
    // Each reading moves the clock on by 100, so time passes between blocks without sleeping and
    // every run is the same.
    StereoSeparationProcessorImpl engine (node, parameters, [&now] { return now += 100; });
    engine.prepareToPlay (48000.0, 512);

    const FrameValues frames[] = {
        frame (300.0f, 6000.0f, -0.4f, 0.3f),
        frame (300.0f, 6000.0f, -0.4f, 0.3f, true),
        frame (20.0f, 20000.0f, -1.0f, 1.0f),
        frame (1000.0f, 1000.0f, -1.0f, 1.0f), // empty band
        frame (300.0f, 6000.0f, -0.4f, 0.3f, false, false),
        FrameValues {},
    };
    const int blockSizes[] = { 1, 17, 64, 511, 512, 513, 2000, 4096 }; // the last three exceed the maximum

    juce::AudioBuffer<float> buffer (4, 4096);
    juce::MidiBuffer midi;
    long pulled = 0;

    const auto allocationsBefore = allocationsOnThisThread();
    const auto releasesBefore = releasesOnThisThread();

    // Frames repeat every 6 passes, block sizes every 8 and the mute every 5, so the full pattern
    // takes 120 passes.
    for (int pass = 0; pass < 300; ++pass)
    {
        // Parameter changes, the mute and the display's pulls come from other threads, outside the callback.
        parameters.values = frames[pass % std::size (frames)];
        engine.setInvertedOutputMuted (pass % 5 == 0);
        if (pass % 3 == 0)
            pulled += engine.pullMeasurement().has_value() ? 1 : 0;
        // The last argument keeps the storage made for 4096 samples when the block gets shorter.
        buffer.setSize (4, blockSizes[pass % std::size (blockSizes)], false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, float ((i * (c + 3)) % 17) / 17.0f - 0.5f);

        CountedScope counted;
        engine.processBlock (buffer, midi);
    }

    EXPECT_EQ (allocationsOnThisThread() - allocationsBefore, 0);
    EXPECT_EQ (releasesOnThisThread() - releasesBefore, 0);
    // Of the 300 passes 100 pull, so over half must find a measurement.
    EXPECT_GT (pulled, 50) << "the blocks published";
}

TEST (FocusEqRealTime, SnapshotRingPushCopiesIntoReservedStorage)
{
    MeasurementFifo fifo;
    fifo.reset ([]
                {
                    Model::Measurement m;
                    // Reserving 2049 points leaves room for the 1705 copied on each push.
                    m.points.reserve (2049);
                    return m;
                });
    Model::Measurement snapshot;
    snapshot.points.resize (1705);

    const auto allocationsBefore = allocationsOnThisThread();
    for (int i = 0; i < 10; ++i)
    {
        {
            CountedScope counted;
            fifo.push (snapshot);
            fifo.push (snapshot);
            fifo.push (snapshot); // dropped
        }
        // Two pulls empty the ring again, so every round has two stored pushes and one dropped.
        fifo.pull();
        fifo.pull();
    }
    EXPECT_EQ (allocationsOnThisThread() - allocationsBefore, 0);
}
} // namespace
