/*
 * Checks the drawing helpers mostly by painting into small transparent images and reading single
 * pixels back. Each drawing test uses colours or alphas that tell the layers apart, so one pixel
 * shows whether fill, shade or outline reached it. Sample points lie well inside or outside a
 * band, and the expected values follow from the distance of a pixel's centre to the edge. The
 * configuration stack, the choice of outline colour and the fitted text are checked without an
 * image, through returned values and path bounds.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/DrawHelpers.h"

namespace tavrin
{
namespace
{
    using DrawHelpersTest = test::UiTest;

    // The last argument clears the image, so any pixel with alpha above 0 was painted by the code
    // under test.
    juce::Image blankImage (int w, int h)
    {
        return juce::Image (juce::Image::ARGB, w, h, true);
    }

    bool isTransparent (juce::Colour c)
    {
        return c.getAlpha() == 0;
    }

    TEST_F (DrawHelpersTest, TheStackKeepsOneConfigurationAndScopesRestoreInReverseOrder)
    {
        DrawHelpers helpers;
        const auto initialFill = helpers.getConfiguration().enabled.fill;

        // Popping the only configuration must do nothing, as getConfiguration needs one to return.
        helpers.popConfiguration();
        EXPECT_EQ (helpers.getNumConfigurations(), 1);
        EXPECT_EQ (helpers.getConfiguration().enabled.fill, initialFill);

        {
            // Each scope pushes a copy of the current configuration and pops it when it ends, so
            // the count goes 1, 2, 3 and back to 1.
            DrawHelpers::ScopedConfiguration outer (helpers);
            helpers.getConfiguration().enabled.fill = juce::Colours::red;
            // Set on the disabled style in the outer scope and read through getStyle (false) in
            // the inner one, which shows that both styles are copied.
            helpers.getConfiguration().disabled.cornerRadius = 9.0f;

            {
                DrawHelpers::ScopedConfiguration inner (helpers);
                EXPECT_EQ (helpers.getStyle (true).fill, juce::Colours::red); // a copy of the outer one
                helpers.getConfiguration().enabled.fill = juce::Colours::blue;
                EXPECT_EQ (helpers.getNumConfigurations(), 3);
                EXPECT_EQ (helpers.getStyle (true).fill, juce::Colours::blue);
                EXPECT_EQ (helpers.getStyle (false).cornerRadius, 9.0f);
            }

            // The inner scope wrote blue to its own copy, so the outer red is back once that copy
            // is popped.
            EXPECT_EQ (helpers.getStyle (true).fill, juce::Colours::red);
        }

        EXPECT_EQ (helpers.getNumConfigurations(), 1);
        EXPECT_EQ (helpers.getStyle (true).fill, initialFill);
    }

    TEST_F (DrawHelpersTest, OutlineColourPrefersOnThenHighlighted)
    {
        DrawHelpers helpers;
        // The last argument of getOutlineColour is false below, which selects this style. The
        // enabled style is left alone, so reading it by mistake would give other colours.
        auto& style = helpers.getConfiguration().disabled;
        style.outline = juce::Colours::red;
        style.outlineHighlighted = juce::Colours::green;
        style.outlineOn = juce::Colours::blue;

        EXPECT_EQ (helpers.getOutlineColour (true, true, false), juce::Colours::blue);
        EXPECT_EQ (helpers.getOutlineColour (true, false, false), juce::Colours::blue);
        EXPECT_EQ (helpers.getOutlineColour (false, true, false), juce::Colours::green);
        EXPECT_EQ (helpers.getOutlineColour (false, false, false), juce::Colours::red);
    }

    // Box of 40 x 20 at the origin in opaque, distinct colours: which corners are square, which edges shaded.
    struct BoxCase
    {
        // Bits for the edges joined to a neighbour: 2 is right, 8 is bottom, and 1 and 4 together
        // are left and top. 0 is a free-standing box and 15 is joined on all sides.
        int flags;
        // A corner is square as soon as one of its two edges is connected: flag 2 squares both
        // right corners, flag 8 both bottom ones.
        bool squareTopLeft, squareTopRight, squareBottomLeft, squareBottomRight;
        // A side or the top is shaded only while it is not connected. There is no field for the
        // bottom, since its expected result is the same in every case.
        bool topShade, leftShade, rightShade;
    };

    // Takes the parameter through WithParamInterface because UiTest already is the test fixture;
    // TestWithParam would bring in a second testing::Test base.
    class DrawBoxTest : public test::UiTest, public ::testing::WithParamInterface<BoxCase>
    {
    };

    TEST_P (DrawBoxTest, ConnectedEdgesAreSquareAndUnshadedAndTheOutlineStays)
    {
        const auto c = GetParam();
        DrawHelpers helpers;
        auto& style = helpers.getConfiguration().enabled;
        style.fill = juce::Colours::blue;
        style.topShade = juce::Colours::lime;
        style.sideShade = juce::Colours::yellow;
        style.outline = juce::Colours::red;
        style.cornerRadius = 6.0f;
        style.shadeSize = 4.0f;
        style.outlineThickness = 1.0f;

        auto image = blankImage (40, 20);
        {
            // The block ends the Graphics before any pixel is read, as a context may hold drawing
            // back until it is destroyed. The other tests do the same.
            juce::Graphics g (image);
            helpers.drawEnabledBox (g, { 0.0f, 0.0f, 40.0f, 20.0f }, false, false, c.flags);
        }

        // With radius 6 the arc's centre is 6 px in from both edges. The centre of the corner
        // pixel is 5.5 * sqrt 2 = 7.8 px away from it, outside the arc, so a rounded corner leaves
        // that pixel transparent and a square one shows the red outline.
        const auto corner = [&] (int x, int y, bool square) {
            // The outline is scaled by 39/40 onto pixel centres: a few levels of antialiasing at the far corners.
            return square ? test::coloursNear (image.getPixelAt (x, y), juce::Colours::red, 3)
                          : test::coloursNear (image.getPixelAt (x, y), juce::Colours::transparentBlack);
        };
        EXPECT_TRUE (corner (0, 0, c.squareTopLeft));
        EXPECT_TRUE (corner (39, 0, c.squareTopRight));
        EXPECT_TRUE (corner (0, 19, c.squareBottomLeft));
        EXPECT_TRUE (corner (39, 19, c.squareBottomRight));

        // Any colour but the plain fill counts as shaded. The four points checked have their
        // centres 2.5 px from the edge, which is past the 1 px outline and still inside the 4 px
        // band.
        const auto shaded = [&] (int x, int y) { return image.getPixelAt (x, y) != juce::Colours::blue; };
        EXPECT_EQ (shaded (20, 2), c.topShade);
        EXPECT_EQ (shaded (2, 10), c.leftShade);
        EXPECT_EQ (shaded (37, 10), c.rightShade);
        EXPECT_FALSE (shaded (20, 17)) << "the bottom is never shaded";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (20, 19), juce::Colours::red)) << "outline along the bottom";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (20, 0), juce::Colours::red)) << "outline along the top";
    }

    INSTANTIATE_TEST_SUITE_P (ConnectionFlags, DrawBoxTest,
                              ::testing::Values (BoxCase { 0, false, false, false, false, true, true, true },
                                                 BoxCase { 1 | 4, true, true, true, false, false, false, true },
                                                 BoxCase { 2, false, true, false, true, true, true, false },
                                                 BoxCase { 8, false, false, true, true, true, true, true },
                                                 BoxCase { 15, true, true, true, true, false, false, false }));

    TEST_F (DrawHelpersTest, DisabledBoxesUseTheDisabledStyleAndShadeSizeZeroDrawsNoBand)
    {
        DrawHelpers helpers;
        // Only the disabled style is set up, so the green count below also proves which style was
        // used.
        auto& disabled = helpers.getConfiguration().disabled;
        disabled.fill = juce::Colours::green;
        disabled.topShade = juce::Colours::white;
        disabled.sideShade = juce::Colours::white;
        // The shade colours stay opaque white, so a band drawn in spite of size 0 would lighten
        // pixels and lower the count.
        disabled.shadeSize = 0.0f;
        // No outline and no rounding, so that the fill alone has to cover all 20 x 10 = 200
        // pixels.
        disabled.outlineThickness = 0.0f;
        disabled.cornerRadius = 0.0f;

        auto image = blankImage (20, 10);
        {
            juce::Graphics g (image);
            helpers.drawBox (g, { 0.0f, 0.0f, 20.0f, 10.0f }, false, false, false, 0);
        }

        // The framework's path filler leaves the last column at alpha 253.
        EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return test::coloursNear (c, juce::Colours::green, 3); }), 200);
    }

    TEST_F (DrawHelpersTest, ShadedBoxSkipsInvisibleFillsEqualOutlinesAndEmptyShades)
    {
        struct Case
        {
            const char* what;
            // Colours convert to FillType implicitly, so the table can list plain colours for
            // both.
            juce::FillType fill, outline;
            float shadeSize;
            juce::Colour shade;
            // The outline is 1 px thick, so it covers pixel (0, 5) and never reaches (10, 5); the
            // pair tells outline and fill apart.
            juce::Colour centre, edge; // pixel (10, 5) and (0, 5)
        };

        const Case cases[] = {
            { "outline equal to the fill is not drawn", juce::Colours::blue, juce::Colours::blue, 0.0f, {},
              juce::Colours::blue, juce::Colours::blue },
            { "a different outline is drawn", juce::Colours::blue, juce::Colours::red, 0.0f, {}, juce::Colours::blue,
              juce::Colours::red },
            { "a transparent plain fill is skipped", juce::Colours::transparentBlack, juce::Colours::red, 0.0f, {},
              juce::Colours::transparentBlack, juce::Colours::red },
            { "shade size 0 skips the shades", juce::Colours::blue, juce::Colours::blue, 0.0f, juce::Colours::white,
              juce::Colours::blue, juce::Colours::blue },
            { "a transparent shade colour skips the shades", juce::Colours::blue, juce::Colours::blue, 5.0f,
              juce::Colours::transparentWhite, juce::Colours::blue, juce::Colours::blue },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto image = blankImage (20, 10);
            {
                juce::Graphics g (image);
                drawShadedBox (g, { 0.0f, 0.0f, 20.0f, 10.0f }, 0.0f, 1.0f, c.fill, c.outline, c.shadeSize, c.shade);
            }
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (10, 5), c.centre));
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 5), c.edge));
        }

        auto image = blankImage (4, 4);
        {
            juce::Graphics g (image);
            // One zero side is enough to make the box empty: it is 0 wide but 3 high, and its
            // fill, outline and shade would all be visible if drawn.
            drawShadedBox (g, { 1.0f, 1.0f, 0.0f, 3.0f }, 0.0f, 1.0f, juce::Colours::blue, juce::Colours::red, 2.0f,
                           juce::Colours::white);
        }
        EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return ! isTransparent (c); }), 0) << "empty box";
    }

    TEST_F (DrawHelpersTest, ShadedBoxShadesTheTopInTheColourAndTheSidesAtHalfItsAlpha)
    {
        auto image = blankImage (40, 40);
        {
            juce::Graphics g (image);
            // Fill and outline are transparent, so the alpha read back belongs to the shades
            // alone. 0xC8 is 200, the full alpha at the top edge.
            drawShadedBox (g, { 0.0f, 0.0f, 40.0f, 40.0f }, 0.0f, 0.0f, juce::Colours::transparentBlack,
                           juce::Colours::transparentBlack, 10.0f, juce::Colour (0xC8FFFFFF));
        }

        // Pixel centres 0.5 px into a 10 px band: 95 % of the edge alpha, 200 at the top, 100 at the sides.
        EXPECT_NEAR (image.getPixelAt (20, 0).getAlpha(), 190, 3);
        // Row 20 lies below the 10 px top band, so only the side band counts here: 100 * 0.95 =
        // 95.
        EXPECT_NEAR (image.getPixelAt (0, 20).getAlpha(), 95, 3);
        EXPECT_NEAR (image.getPixelAt (39, 20).getAlpha(), 95, 3);
        EXPECT_EQ (image.getPixelAt (20, 39).getAlpha(), 0) << "no bottom shade";
        EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0) << "bands end after their size";
        // The pixel's centre is 5.5 px down a 10 px band, which leaves 45 % of 200, so 90.
        EXPECT_NEAR (image.getPixelAt (20, 5).getAlpha(), 90, 8) << "halfway down the top band";
    }

    TEST_F (DrawHelpersTest, EdgeShadesRunFromEachEdgeInwards)
    {
        struct Case
        {
            int edge;
            // One pixel touching the shaded edge and one whose centre is 10.5 px away from it, far
            // beyond the 4 px band.
            juce::Point<int> atEdge, inside;
        };

        for (const auto& c : { Case { DrawHelpers::leftEdge, { 0, 10 }, { 10, 10 } },
                               Case { DrawHelpers::rightEdge, { 19, 10 }, { 9, 10 } },
                               Case { DrawHelpers::topEdge, { 10, 0 }, { 10, 10 } },
                               Case { DrawHelpers::bottomEdge, { 10, 19 }, { 10, 9 } } })
        {
            SCOPED_TRACE (c.edge);
            juce::Path path;
            path.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
            auto image = blankImage (20, 20);
            {
                juce::Graphics g (image);
                drawEdgeShade (g, path, c.edge, 4.0f, juce::Colours::red);
            }
            // JUCE keeps ARGB pixels premultiplied and getPixelAt divides the alpha out again, so
            // red can be compared with 255 although the pixel is not opaque.
            const auto edge = image.getPixelAt (c.atEdge.x, c.atEdge.y);
            // The centre is 0.5 px into a 4 px band: 87.5 % of 255 is about 223.
            EXPECT_GT (edge.getAlpha(), 200);
            EXPECT_EQ (edge.getRed(), 255); // fades in alpha, not towards black
            EXPECT_EQ (image.getPixelAt (c.inside.x, c.inside.y).getAlpha(), 0);
        }
    }

    TEST_F (DrawHelpersTest, AlignedOutlinesStayInsideThePathsBounds)
    {
        juce::Path path;
        path.addRectangle (2.0f, 2.0f, 10.0f, 10.0f);
        auto image = blankImage (16, 16);
        {
            juce::Graphics g (image);
            // A 1 px stroke centred on the path itself would run from 1.5 to 2.5 and half cover
            // columns 1 and 2. Moved inwards by half its thickness it fills column 2 alone.
            strokeAlignedOutline (g, path, juce::Colours::red, 1.0f);
        }

        // The outline runs through pixel centres 2.5 and 11.5: columns and rows 2 and 11, fully covered.
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (2, 6), juce::Colours::red));
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (11, 6), juce::Colours::red));
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (6, 2), juce::Colours::red));
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (6, 11), juce::Colours::red));
        // Columns 12 and 1 are the first ones outside the path, and (6, 6) shows that the inside
        // is not filled.
        EXPECT_EQ (image.getPixelAt (12, 6).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (1, 6).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (6, 6).getAlpha(), 0);
    }

    TEST_F (DrawHelpersTest, StateOutlineColoursFollowDownThenHighlighted)
    {
        struct Case
        {
            bool highlighted, down;
            juce::uint32 colour;
        };

        juce::Component component;
        component.setSize (30, 20);

        // The last two cases share a colour: once the button is down, highlighting makes no
        // difference.
        for (const auto& c : { Case { false, false, 0xFF666666 }, Case { true, false, 0xFFA5A5A5 },
                               Case { false, true, 0xFFF1F1F1 }, Case { true, true, 0xFFF1F1F1 } })
        {
            // The two functions take their flags in opposite order: down first here, highlighted
            // first in drawStateOutline. Both are bools, so the compiler won't notice a swap, but
            // the second and third cases will.
            EXPECT_EQ (getStateOutlineColour (c.down, c.highlighted), juce::Colour (c.colour));
            auto image = blankImage (30, 20);
            {
                juce::Graphics g (image);
                drawStateOutline (g, component, c.highlighted, c.down);
            }
            // Sampled halfway along the left and bottom edges, away from the rounded corners.
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (0, 10), juce::Colour (c.colour), 1));
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (15, 19), juce::Colour (c.colour), 1));
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
        }
    }

    TEST_F (DrawHelpersTest, PanelBackgroundAndOutline)
    {
        auto image = blankImage (60, 40);
        {
            juce::Graphics g (image);
            fillPanelBackground (g, 60, 40);
        }
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (30, 20), juce::Colour (0xFF333333)));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "corner radius 6";

        auto outline = blankImage (60, 40);
        {
            juce::Graphics g (outline);
            drawPanelOutline (g, 60, 40);
        }
        // Half a pixel wide: half coverage; brighter at the top (brightness 0.5) than at the bottom (0.1).
        const auto top = outline.getPixelAt (30, 0), bottom = outline.getPixelAt (30, 39);
        // Half of 255 is about 128; the wide margin leaves room for how the renderer spreads the
        // thin line.
        EXPECT_NEAR (top.getAlpha(), 128, 20);
        // The brightness should differ by about 0.4 between top and bottom, so a margin of 0.2
        // proves the direction of the gradient without fixing its exact steps.
        EXPECT_GT (top.getBrightness(), bottom.getBrightness() + 0.2f);
        EXPECT_EQ (outline.getPixelAt (30, 20).getAlpha(), 0);
    }

    TEST_F (DrawHelpersTest, InsetShadeDarkensTheTopMostAndTheSidesLightly)
    {
        auto image = blankImage (40, 30);
        {
            juce::Graphics g (image);
            drawInsetShade (g, { 0.0f, 0.0f, 40.0f, 30.0f }, 0.0f);
        }

        // Sampled at the middle of each edge, where the bands don't overlap: column 20 is clear of
        // the side bands and row 15 is clear of the top band.
        const auto top = image.getPixelAt (20, 0);
        const auto left = image.getPixelAt (0, 15);
        const auto right = image.getPixelAt (39, 15);
        EXPECT_GT (top.getAlpha(), left.getAlpha());
        // 0x99 is 153, so about 76 is expected, and 56 to 96 passes.
        EXPECT_NEAR (top.getAlpha(), 0x99 / 2, 20) << "half a pixel of the 0x99 band start";
        EXPECT_GT (left.getAlpha(), 0);
        EXPECT_GT (right.getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (20, 15).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (20, 8).getAlpha(), 0) << "the top band is 5 px";
        EXPECT_EQ (image.getPixelAt (6, 15).getAlpha(), 0) << "the side bands are 3 px";
    }

    TEST_F (DrawHelpersTest, IconsAreHalvedUntilTheyFitAndTakeTheCurrentColour)
    {
        struct Case
        {
            int imageSize;
            juce::Rectangle<int> area;
            int expectedPixels;
        };

        // Size 40 in an area of 30 is halved to 20, not scaled to 30, hence 400 pixels. Size 10 is
        // never enlarged and keeps its 100. In the empty area nothing may be drawn.
        for (const auto& c : { Case { 40, { 0, 0, 20, 20 }, 400 }, Case { 40, { 0, 0, 30, 30 }, 400 },
                               Case { 10, { 0, 0, 30, 30 }, 100 }, Case { 40, { 5, 5, 0, 0 }, 0 } })
        {
            SCOPED_TRACE (c.imageSize);
            juce::Image icon (juce::Image::ARGB, c.imageSize, c.imageSize, true);
            icon.clear (icon.getBounds(), juce::Colours::white);

            auto image = blankImage (30, 30);
            {
                juce::Graphics g (image);
                // The icon is white but must come out red: only its alpha is used, as a mask for
                // the colour set here.
                g.setColour (juce::Colours::red);
                drawIconCentred (g, icon, c.area);
            }

            EXPECT_EQ (test::countPixels (image, [] (juce::Colour p) { return p == juce::Colours::red; }), c.expectedPixels);
            // No blended pixels are allowed: the icon has to land on whole pixels, without soft
            // edges.
            EXPECT_EQ (test::countPixels (image, [] (juce::Colour p) { return p.getAlpha() != 0 && p != juce::Colours::red; }), 0);
        }

        // A 10 px icon centred in a 30 px area covers 10 to 19.
        juce::Image icon (juce::Image::ARGB, 10, 10, true);
        icon.clear (icon.getBounds(), juce::Colours::white);
        auto image = blankImage (30, 30);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::red);
            drawIconCentred (g, icon, { 0, 0, 30, 30 });
        }
        // (30 - 10) / 2 = 10, so the first and last covered pixels are (10, 10) and (19, 19).
        EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::red);
        EXPECT_EQ (image.getPixelAt (19, 19), juce::Colours::red);
        EXPECT_EQ (image.getPixelAt (9, 15).getAlpha(), 0);
    }

    TEST_F (DrawHelpersTest, ArrowsPointUpOrDownAndScaleAboutTheirCentre)
    {
        // Counts the pixels of a row that are more than half covered. The arrows are opaque white,
        // so alpha equals coverage.
        const auto rowWidth = [] (const juce::Image& image, int y) {
            int n = 0;
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
            return n;
        };

        // Height 1/sqrt 2 on a unit base in a 20 px square: 20 wide, 14.1 high, rows 3 to 17.
        for (const auto down : { false, true })
        {
            auto image = blankImage (20, 20);
            {
                juce::Graphics g (image);
                drawArrow (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::white, 1.0f, 0.70710677f, down);
            }
            SCOPED_TRACE (down);
            EXPECT_EQ (rowWidth (image, 1), 0);
            EXPECT_EQ (rowWidth (image, 18), 0);
            // Near the tip the row is narrow. Pointing up, the tip is at 2.9 and row 4 has its
            // centre at 4.5, so it is about 1.6 / 14.1 * 20 = 2.2 px wide. Pointing down, the rows
            // swap roles.
            EXPECT_LT (rowWidth (image, down ? 16 : 4), 6);
            EXPECT_GT (rowWidth (image, down ? 4 : 16), 14);
        }

        auto image = blankImage (20, 20);
        {
            juce::Graphics g (image);
            drawArrow (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::white, 0.4f, 0.70710677f, true);
        }
        // Scaled by 0.4 about the centre (10, 10): 8 wide, 5.7 high.
        EXPECT_EQ (rowWidth (image, 6), 0);
        EXPECT_EQ (rowWidth (image, 13), 0);
        // Row 8 has its centre 4.3 px above the tip at 12.8, which makes it about 4.3 / 5.7 * 8 =
        // 6.1 px wide.
        EXPECT_NEAR (rowWidth (image, 8), 7, 1);
        EXPECT_EQ (image.getPixelAt (3, 8).getAlpha(), 0);
    }

    TEST_F (DrawHelpersTest, FittedTextIsShrunkNeverGrownAndPlacedByJustification)
    {
        const juce::Font font (test::getTestTypeface());
        // A 40 px font can't fit into the 12 px high area, so each case in the table has to shrink
        // the text.
        const juce::Font big = font.withHeight (40.0f);
        const juce::Rectangle<float> area (10.0f, 20.0f, 60.0f, 12.0f);

        struct Case
        {
            int justification;
            // Picks the one side or centre line of the path's bounds that the justification fixes.
            std::function<float (juce::Rectangle<float>)> edge;
            float expected;
        };

        // The area runs from 10 to 70 across and 20 to 32 down, with its centre at (40, 26). The
        // last case passes no flags at all and still expects the text to be centred.
        const Case cases[] = {
            { juce::Justification::topLeft, [] (auto b) { return b.getX(); }, 10.0f },
            { juce::Justification::topLeft, [] (auto b) { return b.getY(); }, 20.0f },
            { juce::Justification::bottomRight, [] (auto b) { return b.getRight(); }, 70.0f },
            { juce::Justification::bottomRight, [] (auto b) { return b.getBottom(); }, 32.0f },
            { juce::Justification::centred, [] (auto b) { return b.getCentreX(); }, 40.0f },
            { juce::Justification::centred, [] (auto b) { return b.getCentreY(); }, 26.0f },
            { 0, [] (auto b) { return b.getCentreX(); }, 40.0f },
        };

        for (const auto& c : cases)
        {
            // The bounds are those of the glyph outlines, not of the font's line box, so the
            // visible shape itself has to touch the edge it is justified to.
            const auto bounds = createFittedTextPath ("Wide caption", big, area, c.justification).getBounds();
            EXPECT_NEAR (c.edge (bounds), c.expected, 0.01f) << c.justification;
            EXPECT_LE (bounds.getWidth(), area.getWidth() + 0.01f);
            EXPECT_LE (bounds.getHeight(), area.getHeight() + 0.01f);
        }

        // Small text keeps its size.
        juce::GlyphArrangement glyphs;
        // The same text laid out without any fitting, as the reference for size. Only width and
        // height are compared, since the fitted path is also moved into its area.
        glyphs.addLineOfText (font.withHeight (8.0f), "ab", 0.0f, 0.0f);
        juce::Path raw;
        glyphs.createPath (raw);
        const auto small = createFittedTextPath ("ab", font.withHeight (8.0f), { 0.0f, 0.0f, 100.0f, 100.0f }, 0).getBounds();
        EXPECT_NEAR (small.getWidth(), raw.getBounds().getWidth(), 0.01f);
        EXPECT_NEAR (small.getHeight(), raw.getBounds().getHeight(), 0.01f);

        // An area without width has no room for text at any scale, so the result is an empty path,
        // which draws nothing when filled.
        EXPECT_TRUE (createFittedTextPath ("ab", font, { 0.0f, 0.0f, 0.0f, 10.0f }, 0).isEmpty());
        EXPECT_TRUE (createFittedTextPath ({}, font, area, 0).isEmpty());
    }
} // namespace
} // namespace tavrin
