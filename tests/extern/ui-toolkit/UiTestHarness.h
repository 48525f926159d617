#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavrin::test
{
// The typeface compiled into the tests, so that text renders the same on every machine.
juce::Typeface::Ptr getTestTypeface();

// A look-and-feel whose every font resolves to the test typeface.
class TestLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TestLookAndFeel();
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};

// Base fixture of every UI test: JUCE's GUI side running with the test's thread as message thread, and
// the test look-and-feel as the default one.
class UiTest : public ::testing::Test
{
protected:
    UiTest();
    ~UiTest() override;

    // Runs the message loop for a while, delivering posted messages (callAsync, AsyncUpdater, ...).
    static void pumpMessages (int milliseconds = 20);

    // Runs the message loop until the condition holds or the time-out passes; returns the condition.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 2000);

    // Paints the component and its children into a new ARGB image of its size, over the background.
    static juce::Image paintToImage (juce::Component& component,
                                     juce::Colour background = juce::Colours::transparentBlack);

    // True when an X display is there (the tests labelled "display" skip otherwise).
    static bool hasDisplay();

    // Moves the real pointer (display tests only) and runs the loop briefly so that JUCE sees it.
    static void moveMouseTo (juce::Point<int> screenPosition);

private:
    // Readies an X server, when there is one, before JUCE connects to it.
    struct DisplayPreparation
    {
        DisplayPreparation();
    };

    DisplayPreparation displayPreparation;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TestLookAndFeel lookAndFeel;
};

// Colours compared channel by channel within a tolerance (rounding of blended pixels).
::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 0);

// Number of pixels of the image that satisfy the predicate.
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);
} // namespace tavrin::test
