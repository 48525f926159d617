/*
 * Checks the painters of toggle buttons by their pixels, together with the colour lookup they
 * depend on. A button is built with a painter function and its two captions, given colours and a
 * size, and painted into an image; single pixels are then compared, or pixels that satisfy a
 * condition are counted in an area. Colours may come from the button or from its effective
 * look-and-feel, while corner radius and shadow width come from the button's properties. The
 * sample points follow from the geometry, which scales with the button's height, so changing a
 * size means working them out again.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/LookAndFeelIdentifiers.h"
#include "ui-toolkit/ToggleButton.h"
#include "ui-toolkit/ToggleButtonPainters.h"

#include <map>

namespace tavrin
{
namespace
{
    using ToggleButtonPaintersTest = test::UiTest;

    // Counts even the faintest trace of drawing, which suits checks that an area was left
    // untouched.
    bool visible (juce::Colour c)
    {
        return c.getAlpha() != 0;
    }

    // The area is in image coordinates and is cut to the image's bounds, so a rectangle that
    // reaches outside counts just the part inside.
    int countIn (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& predicate)
    {
        return test::countPixels (image.getClippedImage (area), predicate);
    }

    // The outer search runs over the ids and the inner one over the places. For each id the
    // component is asked and then its look-and-feel, before the next id gets its turn.
    TEST_F (ToggleButtonPaintersTest, TheFirstIdSetOnTheComponentOrItsLookAndFeelWins)
    {
        juce::Component parent;
        juce::Component c;
        parent.addChildComponent (c);
        juce::LookAndFeel_V4 lookAndFeel;
        const auto fallback = juce::Colours::grey;

        // Neither the component nor the default look-and-feel defines ids 1 and 2, so the fallback
        // comes back.
        EXPECT_EQ (findFirstSpecifiedColour (&c, { 1, 2 }, fallback), fallback);

        parent.setColour (1, juce::Colours::red); // ancestors are not asked
        EXPECT_EQ (findFirstSpecifiedColour (&c, { 1, 2 }, fallback), fallback);

        parent.setLookAndFeel (&lookAndFeel); // but the effective look-and-feel is, wherever it is set
        // The child has no look-and-feel of its own and takes the parent's. Id 1 is still unknown
        // there, so the search moves on to id 2.
        lookAndFeel.setColour (2, juce::Colours::green);
        EXPECT_EQ (findFirstSpecifiedColour (&c, { 1, 2 }, fallback), juce::Colours::green);

        lookAndFeel.setColour (1, juce::Colours::blue);
        EXPECT_EQ (findFirstSpecifiedColour (&c, { 1, 2 }, fallback), juce::Colours::blue);

        c.setColour (2, juce::Colours::yellow); // the order of the list decides, not where an id is set
        // Id 1 from the look-and-feel beats id 2 on the component, because 1 stands first in the
        // list. Turning the list round makes yellow win.
        EXPECT_EQ (findFirstSpecifiedColour (&c, { 1, 2 }, fallback), juce::Colours::blue);
        EXPECT_EQ (findFirstSpecifiedColour (&c, { 2, 1 }, fallback), juce::Colours::yellow);

        // The weak reference becomes null when the component is destroyed at the end of the block.
        // The lookup then has nothing to ask and must return the fallback.
        juce::WeakReference<juce::Component> gone;
        {
            juce::Component temporary;
            temporary.setColour (1, juce::Colours::red);
            gone = &temporary;
        }
        EXPECT_EQ (findFirstSpecifiedColour (gone, { 1 }, fallback), fallback) << "a deleted component";

        // The look-and-feel is a local declared after the parent and is destroyed before it, so it
        // has to be detached first.
        parent.setLookAndFeel (nullptr);
    }

    // A switch of 100 x 20: track 8 x 20, knob 4 x 6 at (2, 2) when on and (2, 12) when off.
    struct SwitchCase
    {
        // The maps go from colour id to ARGB value and tell what is set on the button and what on
        // the look-and-feel. The last three values are the expected colours; a fill of zero means
        // a transparent track.
        const char* what;
        std::map<int, juce::uint32> buttonColours, lookAndFeelColours;
        bool on, enabled;
        juce::uint32 fill, outline, knob;
    };

    class SwitchToggleTest : public test::UiTest, public ::testing::WithParamInterface<SwitchCase>
    {
    };

    // For height 20 the track is 0.4 * 20 = 8 wide. The knob covers rows 2 to 7 when on and 12 to
    // 17 when off, so row 10 shows the bare track in both states. Points (3, 4) and (3, 14) lie
    // inside the two knob positions, and the one without the knob must show the fill.
    TEST_P (SwitchToggleTest, TrackOutlineAndKnobTakeTheirColoursByState)
    {
        const auto& c = GetParam();
        SCOPED_TRACE (c.what);
        juce::LookAndFeel_V4 lookAndFeel;
        juce::Component parent;
        // Set on the parent, so the button reaches it by inheritance, as it would in a real
        // window.
        parent.setLookAndFeel (&lookAndFeel);
        Components::ToggleButton button (paintSwitchToggle, "On", "Off");
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 100, 20);

        for (const auto& [id, colour] : c.buttonColours)
            button.setColour (id, juce::Colour (colour));
        for (const auto& [id, colour] : c.lookAndFeelColours)
            lookAndFeel.setColour (id, juce::Colour (colour));

        button.setToggleState (c.on, juce::dontSendNotification);
        // Disabling the parent makes isEnabled() false for the button too, although its own flag
        // is untouched.
        parent.setEnabled (c.enabled); // disabled through the parent counts too

        const auto image = paintToImage (button);
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (4, 10), juce::Colour (c.fill), 1)) << "track fill";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 10), juce::Colour (c.outline), 1)) << "track outline";
        const auto knobAt = c.on ? juce::Point<int> (3, 4) : juce::Point<int> (3, 14);
        const auto otherEnd = c.on ? juce::Point<int> (3, 14) : juce::Point<int> (3, 4);
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (knobAt.x, knobAt.y), juce::Colour (c.knob), 1)) << "knob";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (otherEnd.x, otherEnd.y), juce::Colour (c.fill), 1)) << "no knob";

        parent.setLookAndFeel (nullptr);
    }

    // With no ids set, the track is transparent, the outline grey and the knob white. In the off
    // state an off id comes before the general toggle id, and the fill falls back to the toggle id
    // when there is no off id, as the look-and-feel case shows. When on, off ids are ignored even
    // if they are set. Disabled colours have each channel halved and alpha kept, so 0xFF becomes
    // 0x80, and this also applies to the default white knob.
    INSTANTIATE_TEST_SUITE_P (
        ColourIds, SwitchToggleTest,
        ::testing::Values (
            SwitchCase { "no ids anywhere", {}, {}, false, true, 0x00000000, 0xFF9C9C9C, 0xFFFFFFFF },
            SwitchCase { "no ids, on", {}, {}, true, true, 0x00000000, 0xFF9C9C9C, 0xFFFFFFFF },
            SwitchCase { "toolkit defaults", { { defaultFillColourId, 0xFF0000FF }, { defaultOutlineColourId, 0xFF00FF00 } },
                         {}, false, true, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF },
            SwitchCase { "toggle ids before the defaults",
                         { { defaultFillColourId, 0xFF0000FF }, { toggleFillColourId, 0xFFFF0000 } }, {}, true, true,
                         0xFFFF0000, 0xFF9C9C9C, 0xFFFFFFFF },
            SwitchCase { "off ids in the off state",
                         { { toggleOffFillColourId, 0xFF00FF00 }, { toggleFillColourId, 0xFFFF0000 },
                           { toggleOffOutlineColourId, 0xFF0000FF }, { switchOffKnobColourId, 0xFF000000 } },
                         {}, false, true, 0xFF00FF00, 0xFF0000FF, 0xFF000000 },
            SwitchCase { "off ids are not used when on",
                         { { toggleOffFillColourId, 0xFF00FF00 }, { toggleFillColourId, 0xFFFF0000 },
                           { switchOffKnobColourId, 0xFF000000 }, { switchKnobColourId, 0xFFFFFF00 } },
                         {}, true, true, 0xFFFF0000, 0xFF9C9C9C, 0xFFFFFF00 },
            SwitchCase { "ids from the look-and-feel", {}, { { toggleFillColourId, 0xFF00FFFF } }, false, true,
                         0xFF00FFFF, 0xFF9C9C9C, 0xFFFFFFFF },
            SwitchCase { "disabled: half brightness, full opacity",
                         { { toggleFillColourId, 0xFFFF0000 }, { toggleOutlineColourId, 0xFFFFFFFF } }, {}, true, false,
                         0xFF800000, 0xFF808080, 0xFF808080 }));

    // The pairs sit on both sides of the limit. At height 20 the track takes 8: width 29 leaves
    // 21, more than 20, so captions appear, while width 28 leaves exactly 20 and they do not. At
    // height 40 the limit is 56.
    TEST_F (ToggleButtonPaintersTest, SwitchCaptionsOnlyWhenTheSpaceBesideTheTrackIsWiderThanTheHeight)
    {
        struct Case
        {
            int width, height;
            bool captions;
        };

        // Captions need W - 0.4 H > H, that is W > 1.4 H.
        for (const auto& c : { Case { 100, 20, true }, Case { 29, 20, true }, Case { 28, 20, false }, Case { 20, 20, false },
                               Case { 60, 40, true }, Case { 56, 40, false } })
        {
            SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
            Components::ToggleButton button (paintSwitchToggle, "On", "Off");
            button.setSize (c.width, c.height);
            button.setColour (defaultTextColourId, juce::Colours::red);

            // Both captions are expected in either state, so the switch must not hide one when it
            // is toggled.
            for (const auto on : { false, true })
            {
                button.setToggleState (on, juce::dontSendNotification);
                const auto image = paintToImage (button);
                const auto track = juce::roundToInt (0.4f * (float) c.height);
                // Starts one pixel past the track, so that its soft edge cannot be counted as
                // text.
                const auto besideTrack = juce::Rectangle<int> (track + 1, 0, c.width - track - 1, c.height);
                // Loose limits, because thin glyph strokes are blended and seldom reach full red
                // or full opacity.
                const auto red = [] (juce::Colour p) { return p.getRed() > 100 && p.getGreen() < 50 && p.getAlpha() > 60; };
                // At height 20 the top band is rows 0 to 7 and the bottom band rows 12 to 19. The
                // 4 rows between them, height / 5, must stay empty.
                const auto topBand = besideTrack.withHeight (juce::roundToInt (0.4f * (float) c.height));
                const auto bottomBand = besideTrack.withTrimmedTop (juce::roundToInt (0.6f * (float) c.height));

                if (c.captions)
                {
                    EXPECT_GT (countIn (image, topBand, red), 0) << "the on caption at the top";
                    EXPECT_GT (countIn (image, bottomBand, red), 0) << "the off caption at the bottom";
                    EXPECT_EQ (countIn (image, besideTrack.withTrimmedTop (topBand.getHeight()).withHeight (c.height / 5), red), 0)
                        << "nothing between the bands";
                }
                else
                {
                    // Tests for anything visible and not just for red, so no other drawing may
                    // appear beside the track either.
                    EXPECT_EQ (countIn (image, besideTrack, visible), 0);
                }
            }
        }
    }

    TEST_F (ToggleButtonPaintersTest, SwitchCaptionsStartFiveBeyondTheTrackInTheCaptionFont)
    {
        Components::ToggleButton button (paintSwitchToggle, "I", "I");
        button.setSize (200, 40);
        button.setColour (defaultTextColourId, juce::Colours::white);
        const auto image = paintToImage (button);

        // Track 16 wide, gap 5: the captions, justified left, start at x = 21.
        EXPECT_EQ (countIn (image, { 17, 0, 4, 40 }, visible), 0);
        // Sixteen rows are the top band, 0.4 * 40, so this looks at the on caption alone.
        EXPECT_GT (countIn (image, { 21, 0, 3, 16 }, visible), 0);
        EXPECT_EQ (countIn (image, { 40, 0, 160, 40 }, visible), 0) << "one narrow glyph each";
    }

    // The cases with one empty caption show that the painter does not borrow the text of the other
    // state: with "On" and "" the box stays blank while the button is off.
    TEST_F (ToggleButtonPaintersTest, TextToggleDrawsTheCaptionOfItsStateInTheBox)
    {
        struct Case
        {
            juce::String onText, offText;
            bool on;
            bool expectCaption;
        };

        for (const auto& c : { Case { "On", "Off", false, true }, Case { "On", "Off", true, true }, Case { "On", "", false, false },
                               Case { "", "Off", true, false } })
        {
            SCOPED_TRACE (c.onText + "/" + c.offText + (c.on ? " on" : " off"));
            Components::ToggleButton button (paintTextToggle, c.onText, c.offText);
            button.setSize (60, 24);
            button.setColour (toggleFillColourId, juce::Colours::blue);
            button.setColour (defaultTextColourId, juce::Colours::white);
            button.setToggleState (c.on, juce::dontSendNotification);
            const auto image = paintToImage (button);

            // Checking green and red as well keeps the blue fill from counting as text.
            const auto white = [] (juce::Colour p) { return p.getRed() > 128 && p.getBlue() > 128 && p.getGreen() > 128; };
            // The area stays 2 pixels away from the edges, because the grey outline has 0x9C = 156
            // in each channel and would pass the test for white.
            EXPECT_EQ (countIn (image, { 2, 2, 56, 20 }, white) > 0, c.expectCaption);
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (3, 3), juce::Colours::blue));
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 12), juce::Colour (0xFF9C9C9C), 1)) << "outline";
        }
    }

    // The captions differ greatly in width, so the count of lit pixels tells which one was drawn.
    // Four wide letters must light more than three times as many pixels as one small one, which
    // would fail if the captions were swapped or the same.
    TEST_F (ToggleButtonPaintersTest, OnAndOffCaptionsDiffer)
    {
        Components::ToggleButton button (paintTextToggle, "MMMM", "o");
        button.setSize (80, 24);
        button.setColour (defaultTextColourId, juce::Colours::white);
        const auto lit = [] (juce::Colour p) { return p.getRed() > 128 && p.getAlpha() > 60; };
        // The grey outline has red 156 and would count as lit; leaving it out keeps the ratio down
        // to the text.
        const juce::Rectangle<int> inside (2, 2, 76, 20); // within the outline
        const auto off = countIn (paintToImage (button), inside, lit);
        button.setToggleState (true, juce::dontSendNotification);
        const auto on = countIn (paintToImage (button), inside, lit);
        EXPECT_GT (off, 0);
        EXPECT_GT (on, 3 * off);
    }

    TEST_F (ToggleButtonPaintersTest, CornerRadiusAndShadowWidthComeFromTheButtonsProperties)
    {
        // Empty captions and no fill colour leave the inside transparent, so any shade found there
        // comes from the shadow.
        Components::ToggleButton button (paintTextToggle, {}, {});
        button.setSize (40, 20);
        button.setColour (defaultShadowColourId, juce::Colours::red);

        auto image = paintToImage (button);
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 0), juce::Colour (0xFF9C9C9C), 1)) << "square corners";
        EXPECT_EQ (image.getPixelAt (20, 2).getAlpha(), 0) << "no shadow width, no shade";

        // Set between two paints of the same button, so the painter has to read both properties
        // when it paints and may not keep them from its construction.
        button.getProperties().set (tvr::roundedOutlineCornerRadiusInPx, 6.0f);
        button.getProperties().set (tvr::ShadowWidthInPxId, 5.0f);
        image = paintToImage (button);
        // With a radius of 6 the outline curves past the corner, and pixel (0, 0) falls outside
        // it.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners";
        // Two rows below the top edge, inside a band of 5, so the shade is clearly red. The point
        // (20, 10) is 10 from the nearest edge and stays transparent.
        const auto shade = image.getPixelAt (20, 2);
        EXPECT_GT (shade.getAlpha(), 60);
        EXPECT_GT (shade.getRed(), 200);
        EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0) << "the band is the shadow width";
    }
} // namespace
} // namespace tavrin
