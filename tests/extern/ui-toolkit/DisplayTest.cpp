/*
 * Runs toolkit components in real desktop windows and checks how they react to painting, mouse and
 * keyboard focus. Each test puts a window on the desktop and pumps messages until it has painted,
 * so that later input meets a window that is up. It then sends a click, pointer moves or a key,
 * and pumps again until the expected state shows or the wait runs out.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/MouseOverEaseAnimator.h"
#include "ui-toolkit/OverlayPlacer.h"
#include "ui-toolkit/ToggleButton.h"

namespace tavrin
{
namespace
{
    // Shared with the test because countingPainter is a plain function and can't capture. Nothing
    // resets them, so another test using this painter must clear both first.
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
            // A skip in SetUp also keeps the test body from running, so no window is opened
            // without a display.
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
        // The first paint must show the off state; otherwise the wait for lastStatePainted below
        // could end without a repaint.
        EXPECT_FALSE (lastStatePainted);

        // triggerClick only posts a message, so the toggle happens while pumpUntil runs.
        button.triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return lastStatePainted; }, 5000)) << "no repaint after the click";
        EXPECT_TRUE (button.getToggleState());
    }
    // A top-level window at a fixed place on the screen, shown and painted once. ctest may run the
    // display tests side by side on one X server, so each test's window has a place of its own.
    struct TestWindow : public juce::Component
    {
        explicit TestWindow (juce::Point<int> topLeft)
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

        bool painted = false;
    };

    TEST_F (DisplayTest, HoverEasesInOverTheComponentAndItsChildrenAndOutAfterLeaving)
    {
        TestWindow window ({ 200, 200 });
        juce::Component child;
        window.addAndMakeVisible (child);
        // The child covers the right half, screen x 300 to 400, so (250, 250) hits the window
        // itself and (350, 250) the child.
        child.setBounds (100, 0, 100, 100);
        ASSERT_TRUE (pumpUntil ([&] { return window.painted; }, 5000));
        // Park the pointer outside the window first, so that the later move is a real entry.
        moveMouseTo ({ 50, 50 });
        pumpMessages (100);

        EaseAnimator::Options options;
        options.easeInDuration = 0.1;
        options.easeOutDelay = 0.2;
        options.easeOutDuration = 0.1;
        float value = 0.0f;
        MouseOverEaseAnimator hover (window, [&value] (float v) { value = v; }, options); // paced by the display

        moveMouseTo ({ 250, 250 });
        ASSERT_TRUE (pumpUntil ([&] { return value == 1.0f; }, 5000)) << "no ease in: value " << value;
        EXPECT_EQ (hover.getState(), EaseAnimator::In);

        moveMouseTo ({ 350, 250 }); // onto the child
        // Longer than the 0.2 s delay plus the 0.1 s ease-out, so a wrongly started ease-out would
        // have reached 0 by now.
        pumpMessages (600);
        EXPECT_EQ (value, 1.0f) << "moving onto a child is still hovering";
        EXPECT_EQ (hover.getState(), EaseAnimator::In);

        moveMouseTo ({ 50, 50 });
        ASSERT_TRUE (pumpUntil ([&] { return value == 0.0f; }, 5000)) << "no ease out: value " << value;
        EXPECT_EQ (hover.getState(), EaseAnimator::Out);
    }

    TEST_F (DisplayTest, OverlayContainerTakesTheKeyboardFocusWhenAsked)
    {
        TestWindow window ({ 700, 200 });
        ASSERT_TRUE (pumpUntil ([&] { return window.painted; }, 5000));
        window.toFront (true);

        OverlayPlacer::Options options;
        options.mode = OverlayPlacer::dismissable;
        options.getCoordinates = [] (const juce::Component& c) { return OverlayPlacer::Coordinates (c.getLocalBounds().reduced (20)); };
        options.grabKeyboardFocus = true;
        auto container = OverlayPlacer::show (std::make_unique<juce::Component>(), &window, options);
        ASSERT_NE (container, nullptr);

        // The container can go away while messages are pumped, so the pointer is tested before
        // each use.
        ASSERT_TRUE (pumpUntil ([&] { return container != nullptr && container->hasKeyboardFocus (false); }, 5000))
            << "focus is on " << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? "another component" : "nothing");
        EXPECT_TRUE (container->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        ASSERT_TRUE (pumpUntil ([&] { return container == nullptr; }));
    }
} // namespace
} // namespace tavrin
