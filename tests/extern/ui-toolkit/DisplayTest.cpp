#include "UiTestHarness.h"

#include "ui-toolkit/ToggleButton.h"

namespace tavrin
{
namespace
{
    int paintsSeen = 0;
    bool lastStatePainted = false;

    void countingPainter (juce::Graphics& g, juce::Button& button)
    {
        ++paintsSeen;
        lastStatePainted = button.getToggleState();
        g.fillAll (juce::Colours::grey);
    }

    class DisplayTest : public test::UiTest
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay())
                GTEST_SKIP() << "needs an X display (scripts/test.sh starts Xvfb)";
        }
    };

    TEST_F (DisplayTest, ToggleButtonOnScreenRepaintsThroughThePainterAfterAClick)
    {
        juce::Component window;
        Components::ToggleButton button (countingPainter, "On", "Off");
        window.addAndMakeVisible (button);
        button.setBounds (0, 0, 40, 20);
        window.setBounds (100, 100, 40, 20);
        window.addToDesktop (0);
        window.setVisible (true);

        ASSERT_TRUE (pumpUntil ([] { return paintsSeen > 0; }, 5000)) << "the window never painted";
        EXPECT_FALSE (lastStatePainted);

        button.triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return lastStatePainted; }, 5000)) << "no repaint after the click";
        EXPECT_TRUE (button.getToggleState());
    }
} // namespace
} // namespace tavrin
