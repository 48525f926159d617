#include "AllocationCounter.h"
#include "EditorFakes.h"
#include "StemHelpers.h"
#include "StemsControls.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// Host automation of the stems' parameters on the audio thread, with the strips listening: once warm,
// the changes neither allocate nor release there, and still reach the strips on the message thread.
TEST (StripsRealTime, StemAutomationOnTheAudioThreadNeverAllocates)
{
    editortest::PrivateSettingsFolder folder;
    editortest::FakeProcessor processor;
    editortest::FakeWindow window;
    EditorController controller (window, processor);
    StemsControls strips (controller);
    strips.setBounds (0, 0, 486, 150);

    std::vector<juce::RangedAudioParameter*> parameters;
    for (const auto stem : StemProperties::allInstruments)
        for (const auto& id : { getStemOnOffParameterID (stem), getStemGainParameterID (stem), getStemIsolationParameterID (stem) })
            parameters.push_back (processor.valueTreeState.getParameter (id.getParamID()));

    long allocations = -1;
    long releases = -1;

    std::thread audio ([&] {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (0.25f);

        const auto allocationsBefore = AllocationCounter::allocationsOnThisThread();
        const auto releasesBefore = AllocationCounter::releasesOnThisThread();
        {
            AllocationCounter::CountedScope counted;

            for (int block = 0; block < 1000; ++block)
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost ((block % 2) == 0 ? 0.0f : 1.0f);
        }
        allocations = AllocationCounter::allocationsOnThisThread() - allocationsBefore;
        releases = AllocationCounter::releasesOnThisThread() - releasesBefore;
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);

    // The last values (1.0: on, +6 dB, full isolation) reach the strips on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    auto* drums = strips.getChildComponent (0);
    bool buttonOn = false;
    double isolation = -1.0;
    for (auto* child : drums->getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttonOn = button->getToggleState();
        else if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getSliderStyle() == juce::Slider::LinearHorizontal)
            isolation = slider->getValue();
    }
    EXPECT_TRUE (buttonOn);
    EXPECT_DOUBLE_EQ (isolation, 1.0);
}
} // namespace
