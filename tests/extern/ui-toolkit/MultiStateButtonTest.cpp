/*
 * Drives a button that cycles through several states, using fake states that write each call they
 * receive to a shared log and a listener that records clicks and changes. A click either switches
 * at once or, when the current state is animated, first starts its leave animation and waits for
 * the progress to reach 1. The tests call the mouse and timer callbacks directly, so the result
 * depends on neither real input nor elapsed time.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/MultiStateButton.h"

#include <string>
#include <vector>

namespace tavrin
{
namespace
{
    // A state that paints its colour and logs what the button asks of it.
    class FakeState : public MultiStateButton::State
    {
    public:
        FakeState (std::string nameToUse, int frameRateToUse, std::vector<std::string>& logToUse, juce::Colour colourToUse)
            : name (std::move (nameToUse)), frameRate (frameRateToUse), log (logToUse), colour (colourToUse)
        {
        }

        void paint (juce::Graphics& g, juce::Rectangle<float> bounds, bool, bool) override
        {
            g.setColour (colour);
            g.fillRect (bounds);
        }
        // Zero marks a still state, which needs no timer and is left at once; a positive rate
        // makes the state animated.
        int getFrameRate() override { return frameRate; }
        float getProgress() override { return progress; }
        void startLeaving() override { log.push_back (name + " leaving"); }
        void entered() override { log.push_back (name + " entered"); }
        void left() override { log.push_back (name + " left"); }

        std::string name;
        int frameRate;
        // Set by the test to say how far the leave animation has come; 1 means finished.
        float progress = 0.0f;
        // Held by reference, so the vector must outlive the state.
        std::vector<std::string>& log;
        juce::Colour colour;
    };

    struct Listener : MultiStateButton::Listener
    {
        void multiStateButtonClicked (MultiStateButton&) override { ++clicks; }
        void multiStateButtonStateChanged (MultiStateButton& b) override { changes.push_back (b.getCurrentState()); }
        int clicks = 0;
        std::vector<int> changes;
    };

    class MultiStateButtonTest : public test::UiTest
    {
    protected:
        // Hands ownership to the button and returns a plain pointer, so a test can still change
        // the state's progress. The pointer is valid only while the button keeps the state.
        FakeState* add (const std::string& name, int frameRate, juce::Colour colour = juce::Colours::red)
        {
            auto state = std::make_unique<FakeState> (name, frameRate, log, colour);
            auto* raw = state.get();
            button.addState (std::move (state));
            return raw;
        }

        // Calls mouseUp directly with no mouseDown before it: a single click at the origin, not
        // dragged, carrying the given modifiers.
        void click (juce::ModifierKeys mods = {})
        {
            using Source = juce::MouseInputSource;
            button.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods,
                                              Source::defaultPressure, Source::defaultOrientation,
                                              Source::defaultRotation, Source::defaultTiltX, Source::defaultTiltY,
                                              &button, &button, juce::Time(), {}, juce::Time(), 1, false));
        }

        // Declared before the button, so the log is destroyed after the states that refer to it.
        std::vector<std::string> log;
        MultiStateButton button;
        Listener listener;
    };

    TEST_F (MultiStateButtonTest, StillStatesSwitchAtOnceOnAClickAndRunNoTimer)
    {
        add ("a", 0);
        add ("b", 0);
        add ("c", 0);
        button.addListener (&listener);

        click();
        click();
        click();
        EXPECT_EQ (button.getCurrentState(), 0) << "the cycle wraps";
        EXPECT_EQ (listener.changes, (std::vector<int> { 1, 2, 0 }));
        EXPECT_EQ (listener.clicks, 3);
        EXPECT_FALSE (button.isTimerRunning());
        // The old state's left comes before the new one's entered. The first state is current from
        // the moment it is added and logs no entered for that, and no leaving appears because none
        // of the states is animated.
        EXPECT_EQ (log, (std::vector<std::string> { "a left", "b entered", "b left", "c entered", "c left", "a entered" }));
    }

    TEST_F (MultiStateButtonTest, AnAnimatedStateLeavesFirstAndClicksMeanwhileOnlyStoreTheirModifiers)
    {
        auto* a = add ("a", 0);
        auto* b = add ("b", 25);
        add ("c", 0);
        button.addListener (&listener);

        // State a is still, so this click switches straight to b, whose frame rate starts the
        // timer.
        click();
        EXPECT_EQ (button.getCurrentState(), 1);
        EXPECT_TRUE (button.isTimerRunning());
        EXPECT_EQ (button.getTimerInterval(), 40) << "1000 / 25 fps";

        // State b is animated, so this click counts for the listener but only begins the leaving;
        // the current state stays 1 until the timer sees it finished.
        click();
        EXPECT_TRUE (button.isSwitchPending());
        EXPECT_EQ (button.getCurrentState(), 1);
        EXPECT_EQ (log.back(), "b leaving");
        EXPECT_EQ (listener.clicks, 2);

        // While the leave animation runs, a click is ignored apart from its modifiers.
        click (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (listener.clicks, 2);
        EXPECT_TRUE (button.getLastClickModifiers().isShiftDown());

        // Just below 1 must keep the switch waiting; only a full 1 on a later timer call completes
        // it.
        b->progress = 0.99f;
        button.timerCallback();
        EXPECT_TRUE (button.isSwitchPending());
        b->progress = 1.0f;
        button.timerCallback();
        EXPECT_FALSE (button.isSwitchPending());
        EXPECT_EQ (button.getCurrentState(), 2);
        EXPECT_FALSE (button.isTimerRunning()) << "the new state is still";
        EXPECT_EQ (listener.changes, (std::vector<int> { 1, 2 }));
        (void) a;
    }

    TEST_F (MultiStateButtonTest, SettingTheCurrentStateOrOneOutOfRangeDoesNothing)
    {
        add ("a", 0);
        add ("b", 0);
        button.addListener (&listener);

        // 0 is the current state, -1 lies below the range, and 2 is the first index past the two
        // states.
        for (const int index : { 0, -1, 2, 99 })
            button.setState (index, false);

        EXPECT_TRUE (listener.changes.empty());
        EXPECT_TRUE (log.empty());

        // Without animation an animated state is left at once.
        MultiStateButton other;
        other.addState (std::make_unique<FakeState> ("x", 30, log, juce::Colours::red));
        other.addState (std::make_unique<FakeState> ("y", 0, log, juce::Colours::red));
        // State x runs at 30 fps and would normally play its leave animation first; passing false
        // skips that.
        other.setState (1, false);
        EXPECT_EQ (other.getCurrentState(), 1);
    }

    TEST_F (MultiStateButtonTest, PaintsTheCurrentStateAndANoCycleButtonOnlyReportsClicks)
    {
        add ("a", 0, juce::Colours::red);
        add ("b", 0, juce::Colours::blue);
        button.setSize (10, 10);
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), juce::Colours::red));
        // Animation is asked for, but a still state has none to play, so the switch is immediate
        // all the same.
        button.setState (1, true);
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), juce::Colours::blue));

        button.setCycleOnClick (false);
        // Added only now, so the earlier change of state is not recorded and the count starts at
        // the click.
        button.addListener (&listener);
        click();
        EXPECT_EQ (button.getCurrentState(), 1);
        EXPECT_EQ (listener.clicks, 1);
    }
} // namespace
} // namespace tavrin
