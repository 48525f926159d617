#include "UiTestHarness.h"

#include "ui-toolkit/LabelWithoutTextEditorPopup.h"
#include "ui-toolkit/PaintCallbackComponent.h"
#include "ui-toolkit/SampleRateNotice.h"
#include "ui-toolkit/TavrinLogo.h"
#include "ui-toolkit/ValueColumnRow.h"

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
} // namespace
} // namespace tavrin
