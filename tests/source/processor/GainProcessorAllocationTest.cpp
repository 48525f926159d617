/*
 * Checks that the gain node neither allocates nor frees heap memory while it processes a block.
 * The tests read two counters that belong to the calling thread, open a CountedScope around the
 * code being watched and compare the counters afterwards. The first test proves the counting
 * itself, so that the zeros the second one demands mean something.
 */
#include "AllocationCounter.h"
#include "GainProcessor.h"
#include "Parameters.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using AllocationCounter::CountedScope;
using AllocationCounter::allocationsOnThisThread;
using AllocationCounter::releasesOnThisThread;

TEST (AllocationCounter, SeesAllocationsOnThisThreadOnly)
{
    const auto before = allocationsOnThisThread();
    const auto releasesBefore = releasesOnThisThread();
    {
        CountedScope counted;
        // A new-expression may be elided; a container's allocation may not, nor a framework buffer's.
        std::vector<int> probe (3);
        EXPECT_EQ (probe.size(), 3u);
        juce::HeapBlock<float> block (16);
        EXPECT_NE (block.get(), nullptr);
    }
    // The vector and the heap block allocate once each. Both are destroyed before counted, since
    // locals go in reverse order, so their two releases still fall inside the scope.
    EXPECT_EQ (allocationsOnThisThread() - before, 2);
    EXPECT_EQ (releasesOnThisThread() - releasesBefore, 2);

    std::thread other ([] { std::vector<int> elsewhere (3); });
    other.join();
    EXPECT_EQ (allocationsOnThisThread() - before, 2);
}

TEST (GainNodeRealTime, ProcessingNeverAllocatesOrReleases)
{
    TestProcessor owner;
    auto state = createValueTreeState (owner);
    auto* gain = getFloatParameter (state, makeStemParameterId (StemProperties::Instrument::Bass, StemParameterKind::Gain));
    auto* onOff = getBoolParameter (state, makeStemParameterId (StemProperties::Instrument::Bass, StemParameterKind::OnOff));

    GainProcessor node { gain, onOff };
    node.prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int blockSizes[] = { 1, 17, 31, 32, 33, 64, 511, 512 };
    const float levels[] = { 0.0f, -6.0f, 6.0f, -100.0f, -120.0f };

    const auto allocationsBefore = allocationsOnThisThread();
    const auto releasesBefore = releasesOnThisThread();

    // Five levels and eight block sizes pair up in every combination within 40 passes, and the
    // switch is off in passes 0, 7, 14 and so on.
    for (int pass = 0; pass < 200; ++pass)
    {
        // Parameter changes come from the host, outside the audio callback.
        *gain = levels[pass % std::size (levels)];
        *onOff = pass % 7 != 0;
        buffer.setSize (2, blockSizes[pass % std::size (blockSizes)], false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, buffer.getNumSamples());

        // Opened after the parameter writes and the refill, so that processBlock alone is counted.
        CountedScope counted;
        node.processBlock (buffer, midi);
    }

    EXPECT_EQ (allocationsOnThisThread() - allocationsBefore, 0);
    EXPECT_EQ (releasesOnThisThread() - releasesBefore, 0);
}
} // namespace
