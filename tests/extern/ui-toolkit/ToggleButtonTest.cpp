/*
 * Tests a toggle button that hands its painting to a plain function and keeps its two captions as
 * component properties. The recording painter writes what it was given into a log shared by the
 * whole file and fills the button with white or black. A test clicks or paints the button, then
 * compares the log, the pixels and the properties with what it expects. Clicks travel through the
 * message loop, so the state has to be waited for before painting.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/LookAndFeelIdentifiers.h"
#include "ui-toolkit/ToggleButton.h"

namespace tavrin
{
namespace
{
    struct PainterLog
    {
        int calls = 0;
        juce::Button* lastButton = nullptr;
        bool lastToggleState = false;
    };

    PainterLog painterLog;

    // Paints the caption's state into the image: white when on, black when off.
    void recordingPainter (juce::Graphics& g, juce::Button& button)
    {
        ++painterLog.calls;
        painterLog.lastButton = &button;
        painterLog.lastToggleState = button.getToggleState();
        g.fillAll (button.getToggleState() ? juce::Colours::white : juce::Colours::black);
    }

    class ToggleButtonTest : public test::UiTest
    {
    protected:
        // GoogleTest builds a new fixture for each test, so this reset keeps one test's paint
        // calls out of the next.
        ToggleButtonTest() { painterLog = {}; }
    };

    TEST_F (ToggleButtonTest, StoresTheCaptionsAsPropertiesAndIsNamedAfterTheOnText)
    {
        Components::ToggleButton button (recordingPainter, "On", "Off");
        EXPECT_EQ (button.getName(), "On");
        EXPECT_EQ (button.getProperties()[tvr::OnTextId].toString(), "On");
        EXPECT_EQ (button.getProperties()[tvr::OffTextId].toString(), "Off");
        EXPECT_TRUE (button.getClickingTogglesState());

        button.setOnOffText ("Yes", "No");
        EXPECT_EQ (button.getProperties()[tvr::OnTextId].toString(), "Yes");
        EXPECT_EQ (button.getProperties()[tvr::OffTextId].toString(), "No");
        // The name is taken at construction; changing the captions later leaves it alone.
        EXPECT_EQ (button.getName(), "On");

        Components::ToggleButton empty (recordingPainter, {}, {});
        // An empty caption must still be stored as a string: a missing property would also read as
        // empty text, so its presence and type are checked first.
        ASSERT_TRUE (empty.getProperties().contains (tvr::OnTextId));
        ASSERT_TRUE (empty.getProperties().contains (tvr::OffTextId));
        EXPECT_TRUE (empty.getProperties()[tvr::OnTextId].isString());
        EXPECT_TRUE (empty.getProperties()[tvr::OnTextId].toString().isEmpty());
    }

    TEST_F (ToggleButtonTest, ClicksFlipTheStateAndPaintThroughThePainter)
    {
        Components::ToggleButton button (recordingPainter, "On", "Off");
        button.setSize (8, 8);
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };

        for (const auto expectedState : { true, false, true })
        {
            // The state is unchanged when this returns, hence the wait before painting.
            button.triggerClick(); // delivered by the message loop, like a real click
            ASSERT_TRUE (pumpUntil ([&] { return button.getToggleState() == expectedState; }));

            // Earlier rounds have already painted, so the count is compared as a difference.
            const auto callsBefore = painterLog.calls;
            const auto image = paintToImage (button);
            EXPECT_EQ (painterLog.calls, callsBefore + 1);
            EXPECT_EQ (painterLog.lastButton, &button);
            EXPECT_EQ (painterLog.lastToggleState, expectedState);
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (4, 4), expectedState ? juce::Colours::white : juce::Colours::black));
        }

        EXPECT_EQ (clicks, 3);
    }

    TEST_F (ToggleButtonTest, ButtonWithoutPainterPaintsNothing)
    {
        // A null painter is allowed and leaves all pixels transparent.
        Components::ToggleButton button (nullptr, "On", "Off");
        button.setSize (4, 4);
        const auto image = paintToImage (button);
        EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return ! c.isTransparent(); }), 0);
    }
} // namespace
} // namespace tavrin
