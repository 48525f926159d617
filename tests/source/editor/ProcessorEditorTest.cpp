#include "EditorFakes.h"
#include "TalvoSplitLookAndFeel.h"
#include "TalvoSplitProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The controller on the real processor.
namespace
{
using editortest::FakeWindow;

void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// The render thread pulls the Focus EQ snapshots while the message thread prepares the graph again and
// again, each time destroying the nodes the render thread reaches and making new ones. Run under
// AddressSanitizer and ThreadSanitizer as well: a lookup that is not safe against the rebuild shows up
// there as a use after free or a data race.
TEST (FocusEqNodeLookup, RenderThreadPullsWhileTheGraphIsRebuilt)
{
    editortest::PrivateSettingsFolder folder;
    TalvoSplitProcessor processor;
    FakeWindow window;
    EditorController controller (window, processor);

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::atomic<int> snapshotsTaken { 0 };

    std::thread render ([&] {
        while (! stop.load())
        {
            for (const auto& measurement : controller.getFrequencyAzimuthPoints())
                snapshotsTaken += measurement.points.empty() ? 0 : 1;

            for (const auto stem : StemProperties::allInstruments)
                snapshotsTaken += processor.pullMeasurement (stem).has_value() ? 1 : 0;

            ++rounds;
        }
    });

    const auto noise = TestSupport::makeNoise (2, 8192, 7);

    for (int preparation = 0; preparation < 10; ++preparation)
    {
        processor.prepareToPlay (48000.0, 256);
        ASSERT_TRUE (processor.isPrepared());
        TestSupport::render (processor, noise, { 256 }, 2);
    }

    processor.releaseResources();
    stop = true;
    render.join();

    EXPECT_GT (rounds.load(), 0);
    EXPECT_GT (snapshotsTaken.load(), 0);
}

TEST (ControllerOnTheProcessor, RefusedChunkLeavesTheWindowAsItWas)
{
    editortest::PrivateSettingsFolder folder;
    TalvoSplitProcessor processor;
    FakeWindow window;
    EditorController controller (window, processor);
    controller.restoreEditorSize();

    window.resizeTo ({ 600, 1.1f });
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    window.resizeTo ({ 700, 1.2f });

    // Garbage, another chunk version, a foreign tree: nothing of them is applied.
    juce::ValueTree otherVersion ("PARAMETERS");
    otherVersion.setProperty ("chunkVersion", 2, nullptr);
    otherVersion.getOrCreateChildWithName ("uiState", nullptr).setProperty ("uiStateLastEditorSpec", "650|1", nullptr);
    const juce::MemoryBlock refused[] = { juce::MemoryBlock ("\x01\x02garbage", 9), TestSupport::toMemoryBlock (otherVersion),
                                          TestSupport::toMemoryBlock (juce::ValueTree ("FOREIGN")), juce::MemoryBlock() };

    for (const auto& chunk : refused)
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        pump();
        EXPECT_EQ (window.currentSpec, (EditorSpec { 700, 1.2f }));
    }

    EXPECT_FALSE (window.touchedOffMessageThread);

    // The saved chunk is applied and brings its size back.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    pump();
    EXPECT_EQ (window.currentSpec, (EditorSpec { 600, 1.1f }));
}

TEST (ControllerOnTheProcessor, StateSavedOnAnotherThreadStoresTheSizeWithoutTouchingTheWindow)
{
    editortest::PrivateSettingsFolder folder;
    TalvoSplitProcessor processor;
    FakeWindow window;
    EditorController controller (window, processor);
    controller.restoreEditorSize();
    window.resizeTo ({ 640, 1.3f });

    juce::MemoryBlock saved;
    std::thread host ([&] { processor.getStateInformation (saved); });
    host.join();
    pump();

    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (tree.getChildWithName ("uiState").getProperty ("uiStateLastEditorSpec").toString(), "640|1.3");
    EXPECT_FALSE (window.touchedOffMessageThread);
    EXPECT_EQ (window.currentSpec, (EditorSpec { 640, 1.3f }));
}

TEST (SharedLookAndFeel, IsTheDefaultWhileAProcessorLivesAndStopsBeingItWhenTheLastGoes)
{
    editortest::PrivateSettingsFolder folder;
    auto first = std::make_unique<TalvoSplitProcessor>();
    auto second = std::make_unique<TalvoSplitProcessor>();
    auto* shared = dynamic_cast<TalvoSplitLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (getSharedLookAndFeel().get(), shared);

    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    second.reset();
    EXPECT_EQ (dynamic_cast<TalvoSplitLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    // The next processor makes a new one, which becomes the default again.
    TalvoSplitProcessor third;
    EXPECT_NE (dynamic_cast<TalvoSplitLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}
} // namespace
