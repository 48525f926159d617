#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace ProcessorTestSupport;

namespace
{
// Only the audio thread (this one) is counted: the message thread's timers and the stems worker run
// elsewhere. Steady state means a constant block size: the framework's graph (JUCE 7.0.5) sizes its
// output buffer on the first block after a preparation and again whenever the host changes the block
// size.
TEST (ProcessorRealTime, SteadyStateBlocksNeverAllocateOrRelease)
{
    TemporaryAppData appData;

    for (const auto invertedOutput : { false, true })
    {
        TalvoSplitProcessor processor;

        if (invertedOutput)
        {
            auto layout = processor.getBusesLayout();
            layout.outputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            ASSERT_TRUE (processor.setBusesLayout (layout));
        }

        setFrame (processor.getValueTreeState(), 100.0f, 8000.0f, -0.5f, 0.5f);
        processor.prepareToPlay (44100.0, 512);
        ASSERT_TRUE (processor.isPrepared());

        const auto numChannels = invertedOutput ? 4 : 2;
        auto block = makeNoise (numChannels, 512, 1);
        const auto source = makeNoise (numChannels, 512, 2);
        juce::MidiBuffer midi;

        const auto runBlock = [&] (int pass) {
            for (int c = 0; c < numChannels; ++c)
                block.copyFrom (c, 0, source, c, 0, 512);

            if (pass % 5 == 4)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
        };

        // The first blocks may still swap in the graph's processing order.
        for (int pass = 0; pass < 50; ++pass)
            runBlock (pass);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const auto allocationsBefore = AllocationCounter::allocationsOnThisThread();
        const auto releasesBefore = AllocationCounter::releasesOnThisThread();

        for (int pass = 0; pass < 200; ++pass)
        {
            // Parameter changes come from the host, outside the audio callback.
            setParameter (processor.getValueTreeState(), makeStemParameterId (pass % 4, 1), -6.0f * (float) (pass % 3));

            const AllocationCounter::CountedScope counted;
            runBlock (pass);
        }

        EXPECT_EQ (AllocationCounter::allocationsOnThisThread() - allocationsBefore, 0) << invertedOutput;
        EXPECT_EQ (AllocationCounter::releasesOnThisThread() - releasesBefore, 0) << invertedOutput;
    }
}
} // namespace
