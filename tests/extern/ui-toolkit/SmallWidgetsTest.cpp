#include "UiTestHarness.h"

#include "ui-toolkit/LabelWithoutTextEditorPopup.h"
#include "ui-toolkit/PaintCallbackComponent.h"
#include "ui-toolkit/SampleRateNotice.h"
#include "ui-toolkit/TavrinLogo.h"
#include "ui-toolkit/ValueColumnRow.h"
#include "ui-toolkit/tvrLookAndFeel.h"

#include <cmath>

namespace tavrin
{
namespace
{
    using SmallWidgetsTest = test::UiTest;

    TEST_F (SmallWidgetsTest, TheLabelsEditorHasNoContextMenu)
    {
        LabelWithoutTextEditorPopup label ("name", "text");
        label.setSize (100, 20);
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_FALSE (editor->isPopupMenuEnabled());
        EXPECT_EQ (editor->getText(), "text");

        juce::Label plain ("plain", "text");
        plain.setSize (100, 20);
        plain.showEditor();
        ASSERT_NE (plain.getCurrentTextEditor(), nullptr);
        EXPECT_TRUE (plain.getCurrentTextEditor()->isPopupMenuEnabled());
    }

    TEST_F (SmallWidgetsTest, ConfigureLabelClearsTheBorderAndSetsOnlyWhatIsGiven)
    {
        juce::Label label;
        label.setBorderSize (juce::BorderSize<int> (3));
        label.setMinimumHorizontalScale (0.5f);
        label.setColour (juce::Label::textColourId, juce::Colours::green);
        const auto fontBefore = label.getFont();

        configureLabel (label);
        EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_EQ (label.getMinimumHorizontalScale(), 1.0f);
        EXPECT_EQ (label.getFont(), fontBefore);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::green);

        configureLabel (label, juce::Font (31.0f), juce::Colours::orange);
        EXPECT_EQ (label.getFont().getHeight(), 31.0f);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::orange);
    }

    TEST_F (SmallWidgetsTest, TheValueColumnTakesTheWidestTextAndNeverMoreThanTheRow)
    {
        juce::Component left;
        juce::Label right;
        const juce::StringArray texts { "1 dB", "-120.0 dB", "0" };
        ValueColumnRow row (&left, &right, texts);
        row.setSize (300, 20);

        // Oracle: the default font at the row's height, each width rounded up, plus the 16 px margin.
        const auto font = right.getLookAndFeel().getLabelFont (right).withHeight (20.0f);
        int widest = 0;
        for (const auto& t : texts)
            widest = std::max (widest, (int) std::ceil (font.getStringWidthFloat (t)));
        const auto column = 16 + widest;
        ASSERT_GT (widest, 0);
        EXPECT_EQ (row.getColumnWidth(), column);
        EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (0, 0, 300 - column, 20));
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (300 - column, 0, column, 20));

        row.setFixedColumnWidth (50);
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (250, 0, 50, 20));

        // Narrower than the column: all to the right child, none to the left.
        row.setSize (30, 20);
        EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (0, 0, 0, 20));
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (0, 0, 30, 20));

        row.setFixedColumnWidth (0);
        row.setTexts ({});
        row.setSize (100, 20);
        EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (84, 0, 16, 20)) << "an empty list leaves the margin";
    }

    TEST_F (SmallWidgetsTest, APaintCallbackGetsTheLocalBoundsAndWithoutOneNothingIsPainted)
    {
        juce::Rectangle<int> seen;
        PaintCallbackComponent painted ([&seen] (juce::Graphics& g, juce::Rectangle<int> bounds) {
            seen = bounds;
            g.fillAll (juce::Colours::blue);
        });
        painted.setBounds (5, 5, 12, 7);
        const auto image = paintToImage (painted);
        EXPECT_EQ (seen, juce::Rectangle<int> (0, 0, 12, 7));
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (11, 6), juce::Colours::blue));

        PaintCallbackComponent empty;
        empty.setSize (10, 10);
        EXPECT_NO_THROW (paintToImage (empty));
        EXPECT_EQ (test::countPixels (paintToImage (empty), [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    }

    TEST_F (SmallWidgetsTest, TheLogoIsFittedCentredInProportion)
    {
        auto drawable = std::make_unique<juce::DrawableRectangle>();
        drawable->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 10.0f)));
        drawable->setFill (juce::Colours::white);
        TavrinLogo logo (std::move (drawable));
        logo.setSize (100, 100);

        // 20 x 10 scaled by 5 to 100 x 50, centred vertically.
        const auto bounds = logo.getLogo()->getBoundsInParent();
        EXPECT_EQ (bounds, juce::Rectangle<int> (0, 25, 100, 50));

        TavrinLogo none;
        none.setSize (10, 10);
        EXPECT_EQ (none.getLogo(), nullptr);
    }

    TEST_F (SmallWidgetsTest, TheSampleRateNoticeAsksForTheMinimumRate)
    {
        SampleRateNotice notice (44100);
        EXPECT_EQ (notice.getNoticeText(), "Please choose \n a sampling frequency \nabove 44100Hz\n");
        notice.setSize (300, 150);
        EXPECT_GT (test::countPixels (paintToImage (notice), [] (juce::Colour c) { return c.getAlpha() > 128; }), 50);
    }

    // Under the toolkit's look: a backdrop of the look's colour 0xFEE at alpha 0xD9 over the whole notice,
    // the text in the look's label colour and in Roboto Regular 18. Under another look, the text alone.
    TEST_F (SmallWidgetsTest, UnderTheToolkitLookTheSampleRateNoticeHasABackdropAndItsOwnTextColourAndFont)
    {
        tvrLookAndFeel lf;
        const juce::Colour backdrop (0xFF2040A0), text (0xFFFFE000);
        lf.setColour (0xFEE, backdrop);
        lf.setColour (juce::Label::textColourId, text);
        SampleRateNotice notice (44100);
        notice.setSize (300, 150);
        notice.setLookAndFeel (&lf);
        const auto image = paintToImage (notice, juce::Colours::white);

        // Alpha 0xD9 = 217 over white: c x 217 / 255 + 255 x 38 / 255.
        const auto over = [] (int c) { return (juce::uint8) std::lround (c * 217.0 / 255.0 + 38.0); };
        const juce::Colour expectedBackdrop (over (0x20), over (0x40), over (0xA0));
        for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (299, 149), juce::Point<int> (5, 75) })
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (p.x, p.y), expectedBackdrop, 1)) << p.toString();

        // Glyph interiors in the label colour; nothing black (the context's own colour).
        const auto isText = [&] (juce::Colour c) { return test::coloursNear (c, text, 8); };
        EXPECT_GT (test::countPixels (image, isText), 200);
        EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return c.getBrightness() < 0.2f; }), 0);

        // The font: the notice is the picture of its text drawn over its backdrop in Roboto Regular 18, and
        // not that of the text in any other weight, height or typeface.
        const auto drawnIn = [&] (const juce::Font& font) {
            juce::Image picture (juce::Image::ARGB, 300, 150, true);
            juce::Graphics g (picture);
            g.fillAll (image.getPixelAt (0, 0));
            g.setColour (text);
            g.setFont (font);
            g.drawFittedText (notice.getNoticeText(), 0, 0, 300, 150, juce::Justification::centred, 4, 0.0f);
            return picture;
        };
        const auto pixelsApart = [&] (const juce::Image& picture) {
            int apart = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    apart += test::coloursNear (image.getPixelAt (x, y), picture.getPixelAt (x, y), 2) ? 0 : 1;
            return apart;
        };
        const auto roboto = [&] (const char* style, float height) {
            return juce::Font (lf.getTypefaceForFont (juce::Font ("Roboto", style, height))).withHeight (height);
        };

        EXPECT_EQ (pixelsApart (drawnIn (roboto ("Regular", 18.0f))), 0);
        struct Other
        {
            const char* name;
            juce::Font font;
        };
        for (const auto& other : { Other { "Roboto Light 18", roboto ("Light", 18.0f) }, Other { "Roboto Medium 18", roboto ("Medium", 18.0f) },
                                   Other { "Roboto Bold 18", roboto ("Bold", 18.0f) }, Other { "Roboto Regular 17", roboto ("Regular", 17.0f) },
                                   Other { "Roboto Regular 19", roboto ("Regular", 19.0f) },
                                   Other { "the test typeface 18", juce::Font (test::getTestTypeface()).withHeight (18.0f) } })
            EXPECT_GT (pixelsApart (drawnIn (other.font)), 100) << other.name;

        // Another look: no backdrop, the text in the context's colour.
        notice.setLookAndFeel (nullptr);
        const auto plain = paintToImage (notice);
        EXPECT_EQ (plain.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (test::countPixels (plain, isText), 0);
    }
} // namespace
} // namespace tavrin
