/*
 * Renders a ColoredBox to an image and reads a pixel to see which colour wins: the constructor's,
 * then one set on the box, then, once that is removed, the look-and-feel's. The parent's yellow is
 * a decoy that must not show.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/ColoredBox.h"

namespace tavrin
{
namespace
{
    using ColoredBoxTest = test::UiTest;

    TEST_F (ColoredBoxTest, FillsWithItsOwnColourThenItsLookAndFeelsButNotItsParents)
    {
        juce::Component parent;
        ColoredBox box (juce::Colours::red);
        parent.addAndMakeVisible (box);
        box.setSize (4, 4);
        EXPECT_EQ (ColoredBox::colourId, 0x09000100);
        EXPECT_TRUE (test::coloursNear (paintToImage (box).getPixelAt (2, 2), juce::Colours::red));

        box.setColour (ColoredBox::colourId, juce::Colours::blue);
        EXPECT_TRUE (test::coloursNear (paintToImage (box).getPixelAt (2, 2), juce::Colours::blue));

        juce::LookAndFeel_V4 lookAndFeel;
        lookAndFeel.setColour (ColoredBox::colourId, juce::Colours::green);
        parent.setColour (ColoredBox::colourId, juce::Colours::yellow);
        box.setLookAndFeel (&lookAndFeel);
        box.removeColour (ColoredBox::colourId);
        EXPECT_TRUE (test::coloursNear (paintToImage (box).getPixelAt (2, 2), juce::Colours::green));
        // The look-and-feel is declared after the box and so dies first; the box must drop its
        // pointer before that.
        box.setLookAndFeel (nullptr);
    }
} // namespace
} // namespace tavrin
