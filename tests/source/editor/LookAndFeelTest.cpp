/*
 * Checks how text and colours are set up for the interface: which embedded typeface a font name
 * resolves to, the shared font table, tooltip placement and drawing, label setup and colour
 * derivation. The tests that need the look-and-feel install it as the framework's default for
 * their duration, since fonts measure text through whatever default is active. Typefaces are
 * compared by object identity, because two faces may carry the same family and style name. Text
 * widths are compared only with each other or with loose limits.
 */
#include "Palette.h"
#include "TalvoSplitLookAndFeel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Index = TalvoSplitLookAndFeel::TypefaceIndex;

class LookAndFeel : public ::testing::Test
{
protected:
    LookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // The destructor body runs before the member is destroyed, so the framework drops its pointer
    // while the object still exists. Without this reset a later test could reach a dead
    // look-and-feel.
    ~LookAndFeel() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Gives the bare pointer for comparison: a match means that the lookup returned the very same
    // object as the embedded face, not just one with an equal name.
    const juce::Typeface* typefaceFor (const juce::Font& font) { return lookAndFeel.getTypefaceForFont (font).get(); }
    const juce::Typeface* embedded (Index index) { return lookAndFeel.getEmbeddedTypeface (index).get(); }

    TalvoSplitLookAndFeel lookAndFeel;
};

TEST_F (LookAndFeel, EmbedsFiveTypefacesOfTheTwoFamilies)
{
    struct Case
    {
        Index index;
        const char* family;
        const char* style;
    };
    const Case cases[] = { { TalvoSplitLookAndFeel::nunitoSansRegular, "Nunito Sans", "Regular" },
                           { TalvoSplitLookAndFeel::nunitoSansItalic, "Nunito Sans", "Italic" },
                           { TalvoSplitLookAndFeel::redHatDisplayRegular, "Red Hat Display", "Regular" },
                           { TalvoSplitLookAndFeel::redHatDisplaySemiBold, "Red Hat Display", "SemiBold" },
                           { TalvoSplitLookAndFeel::redHatDisplay400, "Red Hat Display", "Regular" } };

    for (const auto& c : cases)
    {
        const auto* typeface = embedded (c.index);
        // ASSERT leaves the test here, since the next lines would dereference a null pointer.
        ASSERT_NE (typeface, nullptr) << c.index;
        EXPECT_EQ (typeface->getName(), c.family) << c.index;
        // Only part of the style name has to match, in any case, so a face that reports a longer
        // style text passes too.
        EXPECT_TRUE (typeface->getStyle().containsIgnoreCase (c.style)) << c.index << " " << typeface->getStyle();
    }

    // The two 400 faces are separate objects.
    EXPECT_NE (embedded (TalvoSplitLookAndFeel::redHatDisplayRegular), embedded (TalvoSplitLookAndFeel::redHatDisplay400));
}

// The weight is part of the name: the endings 600 and 400 select their own faces, and other names
// that start with the family, such as the Light one, get the regular face. Style flags change
// nothing for this family. Every other name in the table falls back to Nunito Sans, where italic
// picks the italic face, even together with bold, and bold alone stays regular.
TEST_F (LookAndFeel, TypefaceForEachNameAndStyle)
{
    struct Case
    {
        juce::String name;
        int style;
        Index expected;
    };
    const Case cases[] = {
        { "Red Hat Display 600", juce::Font::plain, TalvoSplitLookAndFeel::redHatDisplaySemiBold },
        { "Red Hat Display 400", juce::Font::plain, TalvoSplitLookAndFeel::redHatDisplay400 },
        { "Red Hat Display", juce::Font::plain, TalvoSplitLookAndFeel::redHatDisplayRegular },
        { "Red Hat Display Light", juce::Font::plain, TalvoSplitLookAndFeel::redHatDisplayRegular },
        { "Red Hat Display 600", juce::Font::bold, TalvoSplitLookAndFeel::redHatDisplaySemiBold },
        { "Red Hat Display", juce::Font::italic, TalvoSplitLookAndFeel::redHatDisplayRegular },
        { "Nunito Sans", juce::Font::plain, TalvoSplitLookAndFeel::nunitoSansRegular },
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::plain, TalvoSplitLookAndFeel::nunitoSansRegular },
        { juce::Font::getDefaultSerifFontName(), juce::Font::plain, TalvoSplitLookAndFeel::nunitoSansRegular },
        { "Arial", juce::Font::plain, TalvoSplitLookAndFeel::nunitoSansRegular },
        { "red hat display", juce::Font::plain, TalvoSplitLookAndFeel::nunitoSansRegular }, // names are case-sensitive
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::italic, TalvoSplitLookAndFeel::nunitoSansItalic },
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::bold | juce::Font::italic, TalvoSplitLookAndFeel::nunitoSansItalic },
        { juce::Font::getDefaultSansSerifFontName(), juce::Font::bold, TalvoSplitLookAndFeel::nunitoSansRegular },
    };

    for (const auto& c : cases)
        EXPECT_EQ (typefaceFor (juce::Font (c.name, 16.0f, c.style)), embedded (c.expected)) << c.name << " " << c.style;

    // A default font, as the framework's own widgets make it.
    EXPECT_EQ (typefaceFor (juce::Font()), embedded (TalvoSplitLookAndFeel::nunitoSansRegular));
}

// The position in the table is what callers use, so order counts as much as content. Some entries
// are equal, for example 0 and 3 or 7 and 9, and still need their own places.
TEST_F (LookAndFeel, SharedFontsTable)
{
    struct Case
    {
        const char* name;
        float height;
        float kerning;
    };
    const Case cases[] = { { "Nunito Sans", 18, 0 },         { "Red Hat Display", 22, 0.225f }, { "Red Hat Display", 18, 0 },
                           { "Nunito Sans", 18, 0 },         { "Red Hat Display 600", 16, 0 },  { "Red Hat Display 400", 14, 0 },
                           { "Red Hat Display", 16, 0 },     { "Red Hat Display 400", 16, 0 },  { "Red Hat Display 600", 18, 0 },
                           { "Red Hat Display 400", 16, 0 } };

    const auto& fonts = getSharedFonts();
    // Has to stop the test on a mismatch, because the loop below indexes the case table up to
    // numFonts.
    ASSERT_EQ (std::size (cases), SharedFonts::numFonts);

    for (size_t i = 0; i < SharedFonts::numFonts; ++i)
    {
        EXPECT_EQ (fonts[i].getTypefaceName(), cases[i].name) << i;
        EXPECT_FLOAT_EQ (fonts[i].getHeight(), cases[i].height) << i;
        EXPECT_FLOAT_EQ (fonts[i].getExtraKerningFactor(), cases[i].kerning) << i;
        // Weight is expressed by the typeface name, so even the 600 entries carry no bold flag.
        EXPECT_EQ (fonts[i].getStyleFlags(), juce::Font::plain) << i;
    }

    // One table for every caller, whichever thread asks first.
    const SharedFonts* seen[2] {};
    // Each thread writes its own element of the array, so the two calls can overlap without a data
    // race.
    std::thread other ([&] { seen[0] = &getSharedFonts(); });
    seen[1] = &getSharedFonts();
    // The join also makes the other thread's write to seen[0] visible here; reading it earlier
    // would be a race.
    other.join();
    EXPECT_EQ (seen[0], &fonts);
    EXPECT_EQ (seen[1], &fonts);
}

TEST_F (LookAndFeel, TextMetricsFollowWeightHeightAndKerning)
{
    const auto& fonts = getSharedFonts();
    const juce::String text ("Focus EQ frame");

    // Relations only: the pixel widths depend on the font engine.
    EXPECT_GT (fonts[8].getStringWidthFloat (text), juce::Font ("Red Hat Display 400", 18.0f, juce::Font::plain).getStringWidthFloat (text));
    // Scaling the 18 pixel width by 22 / 18 removes the effect of height, so what is left is the
    // kerning. The factor is a share of the font height: 0.225 x 22 is about 5 extra pixels per
    // character.
    EXPECT_GT (fonts[1].getStringWidthFloat (text), fonts[2].getStringWidthFloat (text) * 22.0f / 18.0f);
    // Entries 7 and 5 share a typeface and differ only in height, 16 against 14.
    EXPECT_GT (fonts[7].getStringWidthFloat (text), fonts[5].getStringWidthFloat (text));
    EXPECT_NE (fonts[0].getStringWidthFloat (text), fonts[2].getStringWidthFloat (text)); // two families
}

TEST_F (LookAndFeel, TooltipSitsBesideThePointerTowardsTheParentsCentre)
{
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip ("Click and drag");

    // The parent's centre is (500, 400). A pointer left of and above it gets the tooltip to its
    // lower right, 24 pixels across and 6 down, hence (124, 106).
    const auto topLeft = lookAndFeel.getTooltipBounds (tip, { 100, 100 }, parent);
    EXPECT_EQ (topLeft.getPosition(), (juce::Point<int> { 124, 106 }));

    const auto bottomRight = lookAndFeel.getTooltipBounds (tip, { 900, 700 }, parent);
    // In the opposite quarter the right and bottom edges are placed instead, 12 and 6 pixels
    // before the pointer. The gap is smaller than on the other side, so the two directions are not
    // mirror images.
    EXPECT_EQ (bottomRight.getRight(), 900 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 700 - 6);
    EXPECT_EQ (bottomRight.getWidth(), topLeft.getWidth());

    // Exactly at the centre counts as the left and upper half.
    EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, { 500, 400 }, parent).getPosition(), (juce::Point<int> { 524, 406 }));

    // Long text wraps at 600 (plus the margin of 14) and grows in height.
    const auto longTip = juce::String::repeatedString ("word ", 200);
    const auto wrapped = lookAndFeel.getTooltipBounds (longTip, { 100, 100 }, parent);
    EXPECT_LE (wrapped.getWidth(), 614);
    // The lower limit shows that lines are filled close to the 600 pixel maximum before they wrap.
    EXPECT_GT (wrapped.getWidth(), 500);
    EXPECT_GT (wrapped.getHeight(), 3 * topLeft.getHeight());

    // A parent narrower than the text clips the tooltip to its width and keeps it inside.
    const juce::Rectangle<int> narrow (50, 0, 200, 800);
    // The usual place would start at x 60 + 24 = 84, and 200 pixels from there end at 284, beyond
    // the parent's right edge at 250. To fit, the tooltip has to move back to x 50.
    const auto clipped = lookAndFeel.getTooltipBounds (longTip, { 60, 10 }, narrow);
    EXPECT_EQ (clipped.getWidth(), 200);
    EXPECT_TRUE (narrow.contains (clipped));
}

TEST_F (LookAndFeel, TooltipIsFilledOutlinedAndWritten)
{
    juce::Image image (juce::Image::ARGB, 300, 40, true);
    {
        // The graphics context lives in its own block so that drawing is finished before the
        // pixels are read.
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, "Tooltip", 300, 40);
    }

    EXPECT_EQ (image.getPixelAt (0, 0), Palette::tooltipOutline);
    EXPECT_EQ (image.getPixelAt (299, 39), Palette::tooltipOutline);
    // Far to the right of the short text and clear of the border, so only the fill can show here.
    EXPECT_EQ (image.getPixelAt (290, 20), Palette::background);

    // The text, left-aligned from x 6: some pixel of its first letters is neither fill nor outline.
    auto written = false;
    // The range leaves out the outline, which would otherwise count as text. The search ends at
    // the first pixel that differs.
    for (int x = 6; x < 40 && ! written; ++x)
        for (int y = 3; y < 37 && ! written; ++y)
            written = image.getPixelAt (x, y) != Palette::background;
    EXPECT_TRUE (written);
}

TEST (ConfigureLabel, BorderScaleFontAndColour)
{
    juce::Label label;
    // Border and scale are set to values other than the expected ones, so the checks pass only if
    // configureLabel really overwrites them.
    label.setBorderSize ({ 3, 4, 3, 4 });
    label.setMinimumHorizontalScale (0.5f);
    // Without further arguments the label gets the first shared font and the standard text colour.
    // The second call, on the same label, shows that explicit values replace those of the first.
    configureLabel (label);

    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
    EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    EXPECT_EQ (label.getFont(), getSharedFonts()[0]);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), Palette::text);

    const auto font = getSharedFonts()[4];
    configureLabel (label, font, juce::Colour (0xFF123456));
    EXPECT_EQ (label.getFont(), font);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xFF123456));
}

// Two separate rules. Near black, each component moves towards white and alpha stays: 1 becomes
// 255 - 254 x 0.71428573 = 73.57, cut to 73 (0x49). Otherwise the colour stays and alpha is
// multiplied by 0.65, rounded to nearest. 0xFF1D2023 has brightness 35 / 255 = 0.137 and already
// follows the second rule, so the limit lies between 0.0039 and 0.137.
TEST (AdjustColourForState, LightensNearBlackAndFadesEverythingElse)
{
    struct Case
    {
        juce::uint32 in, out;
    };
    const Case cases[] = {
        { 0xFF000000, 0xFF484848 }, // 255 - 255 x 0.71428573 = 72.86, truncated
        { 0x99FFFFFF, 0x63FFFFFF }, // 153 x 0.65 = 99.45
        { 0x80010101, 0x80494949 }, // brightness 0.0039: still near black
        { 0xFFFF0000, 0xA6FF0000 }, // 165.75 rounds up
        { 0x00FFFFFF, 0x00FFFFFF },
        { 0xFF1D2023, 0xA61D2023 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (adjustColourForState (juce::Colour (c.in)).getARGB(), c.out) << std::hex << c.in;
}

// The telling value is 0x4C: an alpha of 0.3 is 76.5 out of 255, and rounding halves to even gives
// 76, where rounding up would give 0x4D. Alphas of 0.8, 0.6 and 0.4 come out whole at 204, 153 and
// 102, so they do not depend on the rounding rule.
TEST (PaletteColours, DerivedAlphasRoundHalvesToEven)
{
    struct Case
    {
        const juce::Colour& colour;
        juce::uint32 argb;
    };
    const Case cases[] = { { Palette::stemControls2, 0xCC292B2E }, { Palette::helpIcon, 0x99FFFFFF },
                           { Palette::settingsIcon, 0x99FFFFFF },  { Palette::dim, 0x66000000 },
                           { Palette::overlayButton1, 0xCCFFFFFF }, { Palette::overlayButton2, 0x4CFFFFFF },
                           { Palette::preferences1, 0xCCFFFFFF },   { Palette::about1, 0xCCFFFFFF },
                           { Palette::background, 0xFF1D2023 },     { Palette::levelKnob3, 0xFFFF0000 } };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << std::hex << c.argb;
}
} // namespace
