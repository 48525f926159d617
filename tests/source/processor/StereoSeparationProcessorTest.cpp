/*
 * Exercises the node that createStereoSeparationProcessor returns, without the surrounding graph.
 * The fixture supplies a parameter tree, a test builds its nodes from that tree, and audio then
 * goes straight into processBlock or processBlockBypassed. The checks cover the fixed description
 * of the node, the bus layouts it takes, equality of bypassed and normal processing, silence
 * outside a preparation, and when prepareToPlay takes the callback lock. Frame parameters are set
 * before the nodes are created and prepared.
 */
#include "Parameters.h"
#include "ProcessorTestSupport.h"
#include "HostType.h"
#include "StereoSeparationProcessor.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ProcessorTestSupport;

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;
using Set = juce::AudioChannelSet;

// The order of each list is the bus order, so the first output is the main one and the second the
// inverted one. Set::disabled() still adds a bus, which is a different layout from leaving the
// entry out; the table below has a case for both.
Layout makeLayout (std::vector<Set> inputs, std::vector<Set> outputs)
{
    Layout layout;

    for (const auto& bus : inputs)
        layout.inputBuses.add (bus);

    for (const auto& bus : outputs)
        layout.outputBuses.add (bus);

    return layout;
}

class FocusEqNode : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the processor that the tree is
    // attached to exists for the tree's whole life. Swapping the two would build the tree on an
    // unconstructed owner.
    TestProcessor owner;
    juce::AudioProcessorValueTreeState state { createValueTreeState (owner) };
};

TEST_F (FocusEqNode, HasThreeStereoBusesAndNoStateEditorOrPrograms)
{
    auto node = createStereoSeparationProcessor (state);
    EXPECT_EQ (node->getName(), "TALVO SPLIT 2");
    ASSERT_EQ (node->getBusCount (true), 1);
    ASSERT_EQ (node->getBusCount (false), 2);
    EXPECT_EQ (node->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (node->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (node->getBus (false, 1)->getName(), "InvOut");
    EXPECT_EQ (node->getTotalNumInputChannels(), 2);
    EXPECT_EQ (node->getTotalNumOutputChannels(), 4);
    EXPECT_FALSE (node->hasEditor());
    EXPECT_EQ (node->createEditor(), nullptr);
    EXPECT_EQ (node->getNumPrograms(), 0);
    EXPECT_EQ (node->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (node->acceptsMidi());
    EXPECT_FALSE (node->producesMidi());

    // The block is filled beforehand because an empty one could not tell "writes nothing" from
    // "clears the block". The 9 is the number of letters, without the terminator.
    juce::MemoryBlock saved ("untouched", 9);
    node->getStateInformation (saved);
    EXPECT_EQ (saved, juce::MemoryBlock ("untouched", 9));
    node->setStateInformation ("anything", 8);
}

TEST_F (FocusEqNode, AcceptsAndRefusesLayouts)
{
    // The main output may not be narrower than the input: mono to stereo and mono to mono pass,
    // stereo to mono does not. The inverted bus is looser and may be stereo, mono, disabled or
    // absent.
    const struct
    {
        Layout layout;
        bool supported;
        const char* what;
    } cases[] = {
        { makeLayout ({ Set::stereo() }, { Set::stereo(), Set::stereo() }), true, "stereo everywhere" },
        { makeLayout ({ Set::mono() }, { Set::stereo(), Set::stereo() }), true, "mono in, stereo out" },
        { makeLayout ({ Set::mono() }, { Set::mono() }), true, "mono in and out" },
        { makeLayout ({ Set::stereo() }, { Set::stereo() }), true, "no inverted bus" },
        { makeLayout ({ Set::stereo() }, { Set::stereo(), Set::mono() }), true, "mono inverted" },
        { makeLayout ({ Set::stereo() }, { Set::stereo(), Set::disabled() }), true, "inverted disabled" },
        { makeLayout ({ Set::stereo() }, { Set::mono(), Set::stereo() }), false, "stereo in, mono out" },
        { makeLayout ({ Set::stereo(), Set::stereo() }, { Set::stereo(), Set::stereo() }), false, "two inputs" },
        { makeLayout ({}, { Set::stereo() }), false, "no input" },
        { makeLayout ({ Set::stereo() }, { Set::create5point1() }), false, "surround out" },
        { makeLayout ({ Set::stereo() }, { Set::stereo(), Set::create5point1() }), false, "surround inverted" },
        { makeLayout ({ Set::stereo() }, { Set::stereo(), Set::stereo(), Set::stereo() }), false, "three outputs" },
    };

    auto node = createStereoSeparationProcessor (state);

    for (const auto& c : cases)
        EXPECT_EQ (node->isBusesLayoutSupported (c.layout), c.supported) << c.what;
}

// Two nodes get identical noise, one through each entry point, and must agree bit for bit. 40
// blocks of 256 are 10240 samples, well beyond the node's latency of 4096, so the comparison
// reaches filtered signal and not just the silence at the start.
TEST_F (FocusEqNode, ABypassedBlockRunsTheFocusEqLikeANormalOne)
{
    setFrame (state, 200.0f, 5000.0f, -0.5f, 0.5f);
    auto normal = createStereoSeparationProcessor (state);
    auto bypassed = createStereoSeparationProcessor (state);
    normal->prepareToPlay (44100.0, 256);
    bypassed->prepareToPlay (44100.0, 256);

    juce::MidiBuffer midi;

    for (int block = 0; block < 40; ++block)
    {
        auto a = makeNoise (4, 256, block);
        auto b = makeNoise (4, 256, block);
        normal->processBlock (a, midi);
        bypassed->processBlockBypassed (b, midi);

        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << block << " " << c << " " << i;
    }
}

TEST_F (FocusEqNode, IsSilentUnpreparedAndAfterRelease)
{
    auto node = createStereoSeparationProcessor (state);
    juce::MidiBuffer midi;
    // The block starts as noise so that a magnitude of zero proves the node cleared it.
    // getMagnitude without a channel argument covers the four channels together.
    auto block = makeNoise (4, 128, 1);
    node->processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 128), 0.0f);

    node->prepareToPlay (44100.0, 128);
    node->releaseResources();
    block = makeNoise (4, 128, 2);
    node->processBlock (block, midi);
    EXPECT_EQ (block.getMagnitude (0, 128), 0.0f);
}
TEST_F (FocusEqNode, PreparesUnderItsCallbackLockOnlyWhenCubaseOrNuendoRendersOffline)
{
    using H = juce::PluginHostType;
    // The host and the offline flag decide together: Nuendo 5 locks when offline but not in
    // realtime. SteinbergCubase10 is expected not to lock even offline, so the choice depends on
    // the particular enum value and not on the Cubase family.
    const struct
    {
        H::HostType host;
        bool offline, locks;
    } cases[] = {
        { H::SteinbergNuendo5, true, true },
        { H::SteinbergCubaseGeneric, true, true },
        { H::SteinbergNuendo5, false, false },
        { H::SteinbergCubase10, true, false },
        { H::Reaper, true, false },
    };

    for (const auto& c : cases)
    {
        // The override is in place just while the node is created, so the node has to pick up the
        // host there; prepareToPlay below runs after the reset.
        HostType::overrideForTests (c.host);
        auto node = createStereoSeparationProcessor (state);
        HostType::overrideForTests (std::nullopt);
        node->setNonRealtime (c.offline);

        // Another thread holds the lock for a second; a preparation that needs it ends after that.
        std::atomic<bool> locked { false }, released { false };
        // The lock has to be held by a second thread, because juce::CriticalSection is re-entrant
        // and would let this thread straight through. "released" is set while the lock is still
        // held, so a preparation that waited is sure to see true.
        std::thread holder ([&] {
            const juce::ScopedLock lock (node->getCallbackLock());
            locked = true;
            std::this_thread::sleep_for (std::chrono::seconds (1));
            released = true;
        });

        // Without this wait prepareToPlay could win the race for the lock, and a case that should
        // block would finish with "released" still false.
        while (! locked)
            std::this_thread::yield();

        node->prepareToPlay (44100.0, 512);
        EXPECT_EQ (released.load(), c.locks) << c.host << " offline " << c.offline;
        // Joining inside the loop body keeps the node and both flags alive while the thread uses
        // them by reference; destroying a joinable std::thread would end the program.
        holder.join();
    }
}
} // namespace
