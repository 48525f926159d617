#include "AllocationCounter.h"
#include "EditorFakes.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Host automation reaches parameterChanged on the audio thread: once the two updates are pending, any
// number of further changes neither allocates nor releases there.
TEST (ControllerRealTime, ParameterChangesOnTheAudioThreadNeverAllocate)
{
    editortest::PrivateSettingsFolder folder;
    editortest::FakeProcessor processor;
    editortest::FakeWindow window;
    EditorController controller (window, processor);
    controller.setFocusAreaBounds ({ 0, 0, 480, 400 });

    const juce::String ids[] = { "FreqLow", "FreqHigh", "AzimuthLeft", "AzimuthRight", "Invert", "Bypass", "StemsBassGain", "Unknown" };
    long allocations = -1;
    long releases = -1;

    std::thread audio ([&] {
        for (const auto& id : ids)
            controller.parameterChanged (id, 0.5f);

        const auto allocationsBefore = AllocationCounter::allocationsOnThisThread();
        const auto releasesBefore = AllocationCounter::releasesOnThisThread();
        {
            AllocationCounter::CountedScope counted;

            for (int block = 0; block < 1000; ++block)
                for (const auto& id : ids)
                    controller.parameterChanged (id, 0.5f);
        }
        allocations = AllocationCounter::allocationsOnThisThread() - allocationsBefore;
        releases = AllocationCounter::releasesOnThisThread() - releasesBefore;
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);

    // The changes still arrive, once, on the message thread.
    processor.setPlain (ParameterIds::azimuthLeft, -0.5f);
    processor.setPlain (ParameterIds::azimuthRight, 0.5f);
    processor.setPlain (ParameterIds::freqLow, 200.0f);
    processor.setPlain (ParameterIds::freqHigh, 2000.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (controller.getFocusFrame().has_value());
    EXPECT_EQ (controller.getFocusFrame()->getX(), 120);
}
} // namespace
