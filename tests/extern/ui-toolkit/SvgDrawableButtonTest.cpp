/*
 * Checks how a drawable button turns SVG texts into its images: where they are placed, which
 * colours they take, which one is shown, and what glow and hover effect add. Each test fills an
 * Options object, builds a button from it, gives it a size and then looks at the image bounds, the
 * image pointers or painted pixels. Painting goes into a transparent image, so alpha 0 means that
 * nothing was drawn at that point. Toggle state matters throughout, because the framework's
 * getNormalImage returns the toggled-on image, if there is one, while the button is on.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/BlurredPath.h"
#include "ui-toolkit/ComponentPathQueries.h"
#include "ui-toolkit/HoverImageEffect.h"
#include "ui-toolkit/SvgDrawableButton.h"

namespace tavrin
{
namespace
{
    using SvgDrawableButtonTest = test::UiTest;

    constexpr const char* redSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <path d="M0 0 H10 V10 H0 Z" fill="#ff0000"/></svg>)";
    constexpr const char* blueSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
        <path d="M0 0 H10 V10 H0 Z" fill="#0000ff"/></svg>)";
    // The path starts at (100, 50) inside a much larger document. It shows that placement goes by
    // the bounds of the drawn path, not by the width and height of the SVG.
    constexpr const char* farSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
        <path d="M100 50 H110 V60 H100 Z" fill="#ff0000"/></svg>)";

    // Ids set on a parent component in the toggle test and passed to the button through its
    // options.
    constexpr int offColour = 0x7000001;
    constexpr int onColour = 0x7000002;

    // The justification is a sum of juce::Justification flags, for example 36 = 4 + 32, centred
    // both ways, and 9 = 1 + 8, left and top. The values 0 and 12 are expected to leave the image
    // where its path lies.
    struct BoundsCase
    {
        const char* svg;
        int justification;
        float scale;
        int width, height;
        juce::Rectangle<float> expected;
    };

    class SvgImageBoundsTest : public test::UiTest, public ::testing::WithParamInterface<BoundsCase>
    {
    };

    // Traced for the 10 x 10 image in a 40 x 30 button: right-aligned x is 3 + 34 - 10 = 27,
    // bottom-aligned y is 3 + 24 - 10 = 17, and centred gives (15, 10). The move is worked out
    // from the unscaled bounds. Scale 2 about the centre turns (0, 0, 10, 10) into (-5, -5, 20,
    // 20), and the top-left move by (3, 3) then gives (-2, -2, 20, 20).
    TEST_P (SvgImageBoundsTest, PlacesTheImageByJustificationAndScaleInsideTheEdgeIndent)
    {
        const auto& c = GetParam();
        SvgDrawableButton::Options options;
        options.offSvg = c.svg;
        options.imageJustification = c.justification;
        options.imageScale = c.scale;
        SvgDrawableButton button ("b", options);
        button.setSize (c.width, c.height);
        // The expected rectangles are worked out with an indent of 3, so stop here if that default
        // changes.
        ASSERT_EQ (button.getEdgeIndent(), 3);
        // Truncation shows at 41 x 31, where the centred origin would be (15.5, 10.5). From (0, 0)
        // the offset 15.5 becomes 15; from x = 100 the offset -84.5 becomes -84, which ends at 16.
        // In a 4 x 4 button the inner area shrinks to nothing at (3, 3), so the centred image
        // starts at 3 - 5 = -2.
        EXPECT_EQ (button.getImageBounds(), c.expected) << c.justification;
    }

    // A 10 x 10 image at (0, 0) in a 40 x 30 button: the area inside the indent is (3, 3, 34, 24).
    INSTANTIATE_TEST_SUITE_P (
        Justifications, SvgImageBoundsTest,
        ::testing::Values (BoundsCase { redSquare, 36, 1.0f, 40, 30, { 15, 10, 10, 10 } },
                           BoundsCase { redSquare, 9, 1.0f, 40, 30, { 3, 3, 10, 10 } },
                           BoundsCase { redSquare, 10, 1.0f, 40, 30, { 27, 3, 10, 10 } },
                           BoundsCase { redSquare, 17, 1.0f, 40, 30, { 3, 17, 10, 10 } },
                           BoundsCase { redSquare, 18, 1.0f, 40, 30, { 27, 17, 10, 10 } },
                           BoundsCase { redSquare, 33, 1.0f, 40, 30, { 3, 10, 10, 10 } },
                           BoundsCase { redSquare, 34, 1.0f, 40, 30, { 27, 10, 10, 10 } },
                           BoundsCase { redSquare, 0, 1.0f, 40, 30, { 0, 0, 10, 10 } },
                           BoundsCase { redSquare, 12, 1.0f, 40, 30, { 0, 0, 10, 10 } },
                           // Scaled about the image's centre: corners place the unscaled bounds.
                           BoundsCase { redSquare, 9, 2.0f, 40, 30, { -2, -2, 20, 20 } },
                           BoundsCase { redSquare, 36, 2.0f, 40, 30, { 10, 5, 20, 20 } },
                           BoundsCase { redSquare, 36, 0.5f, 40, 30, { 17.5f, 12.5f, 5, 5 } },
                           // Offsets of the centred placements are truncated towards zero.
                           BoundsCase { redSquare, 36, 1.0f, 41, 31, { 15, 10, 10, 10 } },
                           BoundsCase { farSquare, 36, 1.0f, 41, 31, { 16, 11, 10, 10 } },
                           BoundsCase { farSquare, 9, 1.0f, 40, 30, { 3, 3, 10, 10 } },
                           BoundsCase { redSquare, 36, 1.0f, 4, 4, { -2, -2, 10, 10 } }));

    // The button needs a size before this is called. The false argument makes painting respect the
    // component's own alpha level.
    juce::Colour centreColour (juce::Component& button)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
        return image.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
    }

    TEST_F (SvgDrawableButtonTest, TheSecondImageIsTheOnImageOrTheHoverImage)
    {
        juce::Component parent;
        parent.setColour (offColour, juce::Colours::lime); // inherited from ancestors
        parent.setColour (onColour, juce::Colours::yellow);

        for (const auto hover : { false, true })
        {
            SCOPED_TRACE (hover);
            SvgDrawableButton::Options options;
            options.offSvg = redSquare;
            options.onSvg = blueSquare;
            options.offColourId = offColour;
            options.onColourId = onColour;
            options.onImageIsHoverImage = hover;
            SvgDrawableButton button ("b", options);
            parent.addAndMakeVisible (button);
            button.setSize (20, 20);
            // Called once the button has its parent, because the replacement colours are set there
            // and not on the button.
            button.updateImages();

            EXPECT_TRUE (test::coloursNear (centreColour (button), juce::Colours::lime));
            // Without a hover image the framework falls back to the normal image for over and
            // down, so the pointers are equal. With one, both states show the second image.
            EXPECT_EQ (button.getOverImage() != button.getNormalImage(), hover);
            EXPECT_EQ (button.getDownImage() != button.getNormalImage(), hover);

            button.setToggleState (true, juce::dontSendNotification);
            // In hover mode the second image must not appear just because the button is toggled
            // on, so the colour stays lime.
            EXPECT_TRUE (test::coloursNear (centreColour (button), hover ? juce::Colours::lime : juce::Colours::yellow));
            parent.removeChildComponent (&button);
        }
    }

    // With no second SVG, each state falls back to the one image. The colour ids are left at their
    // defaults here, so no colour is replaced.
    TEST_F (SvgDrawableButtonTest, WithoutASecondImageOnlyTheNormalOneIsSetAndKeepsItsColours)
    {
        SvgDrawableButton::Options options;
        options.offSvg = redSquare;
        SvgDrawableButton button ("b", options);
        button.setSize (20, 20);

        EXPECT_TRUE (test::coloursNear (centreColour (button), juce::Colours::red)) << "negative id: the SVG's colours";
        EXPECT_EQ (button.getOverImage(), button.getNormalImage());
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (button.getCurrentImage(), button.getNormalImage());
        EXPECT_TRUE (test::coloursNear (centreColour (button), juce::Colours::red));
    }

    TEST_F (SvgDrawableButtonTest, TextThatDoesNotParseGivesNoImageAndNoFault)
    {
        // A null pointer, plain text and an unclosed tag. Each leaves the off image empty while
        // the valid second image is still set.
        for (const auto* svg : { (const char*) nullptr, "not svg at all", "<svg" })
        {
            SvgDrawableButton::Options options;
            options.offSvg = svg;
            options.onSvg = blueSquare;
            options.onImageIsHoverImage = true;
            SvgDrawableButton button ("b", options);
            button.setSize (20, 20);
            EXPECT_EQ (centreColour (button).getAlpha(), 0);
            // The inner area of a 20 x 20 button is (3, 3, 14, 14), whose centre is (10, 10); an
            // image without size lands there.
            EXPECT_EQ (button.getImageBounds(), juce::Rectangle<float> (10, 10, 0, 0)) << "an empty image, centred";
            EXPECT_NE (button.getOverImage(), nullptr) << "the hover image stays";
        }

        // The reverse case: the second text is broken, so the toggled-on button keeps showing the
        // off image.
        SvgDrawableButton::Options options;
        options.onSvg = "<broken";
        options.offSvg = redSquare;
        SvgDrawableButton button ("b", options);
        button.setSize (20, 20);
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (test::coloursNear (centreColour (button), juce::Colours::red));
    }

    TEST_F (SvgDrawableButtonTest, TheGlowGoesBehindEveryPathOfBothImages)
    {
        SvgDrawableButton::Options options;
        options.offSvg = redSquare;
        options.onSvg = blueSquare;
        options.glow = juce::DropShadow (juce::Colours::black, 2, {});
        SvgDrawableButton button ("b", options);
        button.setSize (40, 40);

        // Searches at any depth for components of the blurred path's type. The lookup starts at
        // getNormalImage, so toggling the button switches the search to the other image.
        const juce::StringArray blurred { PathTokens::anyDepth, getTypePathKey (typeid (BlurredPath)) };
        EXPECT_EQ (findComponents (blurred, *button.getNormalImage()).size(), 1);
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (findComponents (blurred, *button.getNormalImage()).size(), 1) << "the toggled-on image";
        // Back to off, because the pixels checked below belong to the red image.
        button.setToggleState (false, juce::dontSendNotification);

        // The image in the middle at (15, 15, 10, 10); the glow darkens just outside it.
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            button.paintEntireComponent (g, false);
        }
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (20, 20), juce::Colours::red));
        // One pixel left of the image's edge at x = 15. Low red proves that the black glow is seen
        // there and not a soft edge of the square; x = 5 lies well beyond the glow's radius of 2.
        const auto glow = image.getPixelAt (14, 20);
        EXPECT_GT (glow.getAlpha(), 0);
        EXPECT_LT (glow.getRed(), 30);
        EXPECT_EQ (image.getPixelAt (5, 20).getAlpha(), 0);
    }

    TEST_F (SvgDrawableButtonTest, TheHoverEffectComesWithAFactorOfPointSeven)
    {
        SvgDrawableButton::Options options;
        options.offSvg = redSquare;
        SvgDrawableButton button ("b", options);
        button.updateImagesWithHoverEffect();
        // The setter is null when no effect is attached, hence the ASSERT before it is used.
        auto* setter = getHoverAndDisableStateEffectSetter (button);
        ASSERT_NE (setter, nullptr);
        EXPECT_FLOAT_EQ (setter->getFactor(), 0.7f);

        // A control without the effect, so that the framework's own dimming can be measured
        // separately.
        SvgDrawableButton plain ("p", options);
        for (auto* b : { (juce::Component*) &button, (juce::Component*) &plain })
        {
            b->setSize (20, 20);
            b->setEnabled (false);
        }

        // The framework draws a disabled button's image at 0.4; the effect multiplies that by 0.7.
        const auto withEffect = centreColour (button).getAlpha();
        const auto without = centreColour (plain).getAlpha();
        // 0.4 of 255 is 102, and 0.7 of that is about 71. The tolerance of 2 leaves room for
        // rounding in each blending step.
        EXPECT_NEAR (without, 102, 2);
        EXPECT_NEAR (withEffect, 0.7 * without, 2);
    }
} // namespace
} // namespace tavrin
