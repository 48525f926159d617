/*
 * Checks, with real windows and a real mouse position, how a hover effect and a toggle button's
 * outline follow the mouse. Each test waits for its window's first paint before trusting mouse
 * moves, then moves the pointer in screen coordinates and pumps messages until the component
 * reacts. Without a display the tests are skipped.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/HoverImageEffect.h"
#include "ui-toolkit/ToggleButton.h"
#include "ui-toolkit/ToggleButtonPainters.h"

namespace tavrin
{
namespace
{
    class PaintDisplayTest : public test::UiTest
    {
    protected:
        void SetUp() override
        {
            // GTEST_SKIP in SetUp keeps the test body from running, so no window is ever opened
            // without a display.
            if (! hasDisplay())
                GTEST_SKIP() << "needs an X display (scripts/test.sh starts Xvfb)";
        }
    };

    // A top-level window of its own place on the screen (display tests may run side by side).
    struct Window : juce::Component
    {
        explicit Window (juce::Point<int> topLeft)
        {
            setBounds (topLeft.x, topLeft.y, 200, 100);
            addToDesktop (0);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            painted = true;
        }

        // Set by the first paint, the sign that the window has really appeared on the screen.
        bool painted = false;
    };

    TEST_F (PaintDisplayTest, HoverEffectStaysOnOverAChildAndGoesWhenTheMouseLeaves)
    {
        Window window ({ 100, 500 });
        juce::Component target, child;
        window.addAndMakeVisible (target);
        target.setBounds (0, 0, 100, 100);
        target.addAndMakeVisible (child);
        child.setBounds (50, 0, 50, 100);
        ASSERT_TRUE (pumpUntil ([&] { return window.painted; }, 5000));
        // Parks the mouse outside the window, so that the later move onto the target is a real
        // entry.
        moveMouseTo ({ 50, 50 });

        attachHoverAndDisableStateEffect (target, 0.5f);
        EXPECT_EQ (target.getComponentEffect(), nullptr);

        // The window starts at 100, 500, so this is 20, 50 in the target, left of the child that
        // begins at x 50.
        moveMouseTo ({ 120, 550 });
        ASSERT_TRUE (pumpUntil ([&] { return target.getComponentEffect() != nullptr; }, 5000)) << "no effect on hover";
        EXPECT_EQ (target.getComponentEffect(), getHoverImageEffect (target));

        moveMouseTo ({ 170, 550 }); // onto the child
        // A fixed wait, because the point is that nothing changes; a wait for a condition that
        // already holds would end at once.
        pumpMessages (200);
        EXPECT_NE (target.getComponentEffect(), nullptr) << "over a child is still over the component";

        moveMouseTo ({ 250, 550 }); // onto the window beside it
        ASSERT_TRUE (pumpUntil ([&] { return target.getComponentEffect() == nullptr; }, 5000)) << "the effect stayed";
    }

    TEST_F (PaintDisplayTest, TextToggleOutlinesInTheMouseOverColourWhileTheMouseIsOverIt)
    {
        Window window ({ 500, 500 });
        Components::ToggleButton button (paintTextToggle, "On", "Off");
        window.addAndMakeVisible (button);
        button.setBounds (0, 0, 100, 40);
        // Three distinct colours, so one outline pixel tells which colour id was used.
        button.setColour (toggleOffOutlineColourId, juce::Colours::red);
        button.setColour (toggleOffOutlineHighlightedColourId, juce::Colours::lime);
        button.setColour (toggleOutlineHighlightedColourId, juce::Colours::blue);
        ASSERT_TRUE (pumpUntil ([&] { return window.painted; }, 5000));

        moveMouseTo ({ 650, 550 });
        ASSERT_TRUE (pumpUntil ([&] { return ! button.isMouseOver (false); }, 5000));
        // 0, 20 is on the left edge at half the button's height of 40, where the outline runs.
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (0, 20), juce::Colours::red, 1));

        // Screen 550, 520 is 50, 20 in the button, its centre.
        moveMouseTo ({ 550, 520 });
        ASSERT_TRUE (pumpUntil ([&] { return button.isMouseOver (false); }, 5000));
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (0, 20), juce::Colours::lime, 1));
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (0, 20), juce::Colours::blue, 1));

        moveMouseTo ({ 650, 550 });
    }
} // namespace
} // namespace tavrin
