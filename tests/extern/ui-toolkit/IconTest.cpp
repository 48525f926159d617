/*
 * Builds icons from short SVG texts and checks them at two levels. The drawable tree is searched
 * for shapes and texts to see which fills and strokes a recolouring changed, and buttons and
 * components holding icons are painted into images whose pixels are compared or counted. A table
 * of cases covers which colour id a button applies for its toggle and highlight state, and where
 * that colour may be set. The remaining tests cover copying and moving, icons without a drawing,
 * placement and SVG text.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/IconButton.h"
#include "ui-toolkit/IconComponent.h"

namespace tavrin
{
namespace
{
    // A 10 x 10 red square.
    constexpr const char* squareSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
        <rect x="0" y="0" width="10" height="10" fill="#ff0000"/></svg>)svg";

    // One element of each kind the recolouring distinguishes, the last two nested two groups deep.
    constexpr const char* mixedSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
        <defs>
          <linearGradient id="half"><stop offset="0" stop-color="#ff0000" stop-opacity="0"/><stop offset="1" stop-color="#ff0000"/></linearGradient>
          <linearGradient id="clear"><stop offset="0" stop-color="#ff0000" stop-opacity="0"/><stop offset="1" stop-color="#00ff00" stop-opacity="0"/></linearGradient>
        </defs>
        <path d="M0 0 L10 0 L10 10 Z" fill="#ff0000"/>
        <path d="M0 0 L10 0 L10 10 Z" fill="none" stroke="#00ff00" stroke-width="2"/>
        <path d="M0 0 L10 0 L10 10 Z" fill="#0000ff" fill-opacity="0" stroke="#00ff00" stroke-width="2"/>
        <path d="M0 0 L10 0 L10 10 Z" fill="url(#half)"/>
        <path d="M0 0 L10 0 L10 10 Z" fill="url(#clear)"/>
        <text x="0" y="30" font-size="10" fill="#ff00ff">Ab</text>
        <g><g><path d="M20 20 L30 20 L30 30 Z" fill="#ffff00" stroke="#00ffff" stroke-width="1"/>
              <text x="20" y="38" font-size="6" fill="#000000">c</text></g></g>
      </svg>)svg";

    // Walks the tree depth first and appends shapes and texts in child order, so an index in the
    // result follows the order of the elements in the SVG. It stops at a shape or text and does
    // not look at the children below it; everything else, such as a group, is only passed through.
    // The pointers belong to the tree and are valid only as long as the icon keeps its drawable.
    void collectLeaves (juce::Drawable& drawable, std::vector<juce::Drawable*>& leaves)
    {
        if (dynamic_cast<juce::DrawableShape*> (&drawable) != nullptr || dynamic_cast<juce::DrawableText*> (&drawable) != nullptr)
        {
            leaves.push_back (&drawable);
            return;
        }

        for (auto* child : drawable.getChildren())
            if (auto* d = dynamic_cast<juce::Drawable*> (child))
                collectLeaves (*d, leaves);
    }

    using IconTest = test::UiTest;

    TEST_F (IconTest, RecolouringTakesVisibleFillsStrokesAndTextsAndLeavesInvisibleOnes)
    {
        auto icon = makeIconFromSvg (mixedSvg);
        ASSERT_NE (icon.drawable, nullptr);
        // Two different colours, so that a fill and a stroke taking each other's colour would
        // show.
        const auto fill = juce::Colour (0xFF123456), stroke = juce::Colour (0xFF654321);
        icon.recolour (fill, stroke);

        std::vector<juce::Drawable*> leaves;
        collectLeaves (*icon.drawable, leaves);
        // Five paths and a text at the top level, then one path and one text inside the nested
        // groups. The gradients in the defs block are no drawables of their own.
        ASSERT_EQ (leaves.size(), 8u);

        // Both helpers give null when the leaf is of the other kind, so the assertions that follow
        // must pass before a result is dereferenced.
        const auto shape = [&leaves] (size_t i) { return dynamic_cast<juce::DrawableShape*> (leaves[i]); };
        const auto text = [&leaves] (size_t i) { return dynamic_cast<juce::DrawableText*> (leaves[i]); };
        for (const size_t i : { 0u, 1u, 2u, 3u, 4u, 6u })
            ASSERT_NE (shape (i), nullptr) << i;
        ASSERT_NE (text (5), nullptr);
        ASSERT_NE (text (7), nullptr);

        // Plain fill: solid fill colour.
        EXPECT_EQ (shape (0)->getFill().colour, fill);
        // Outline only: the fill stays invisible, the stroke takes the stroke colour.
        EXPECT_TRUE (shape (1)->getFill().isInvisible());
        EXPECT_EQ (shape (1)->getStrokeFill().colour, stroke);
        // A fully transparent fill stays as it was.
        EXPECT_TRUE (shape (2)->getFill().isInvisible());
        EXPECT_EQ (shape (2)->getStrokeFill().colour, stroke);
        // A gradient with one visible stop becomes a solid colour; one without stays.
        EXPECT_TRUE (shape (3)->getFill().isColour());
        // The first stop has opacity 0 but the second is opaque, which is enough for the gradient
        // to count as visible and be replaced.
        EXPECT_EQ (shape (3)->getFill().colour, fill);
        EXPECT_TRUE (shape (4)->getFill().isGradient());
        EXPECT_TRUE (shape (4)->getFill().isInvisible());
        // Texts take the fill colour, nested elements are reached.
        EXPECT_EQ (text (5)->getColour(), fill);
        EXPECT_EQ (shape (6)->getFill().colour, fill);
        EXPECT_EQ (shape (6)->getStrokeFill().colour, stroke);
        EXPECT_EQ (text (7)->getColour(), fill);
    }

    TEST_F (IconTest, MakeIconFromSvgRecoloursOnlyWhenAColourIsGiven)
    {
        const auto own = makeIconFromSvg (squareSvg);
        const auto green = makeIconFromSvg (squareSvg, juce::Colours::lime);
        EXPECT_EQ (own.scale, 1.0f);

        juce::Image image (juce::Image::ARGB, 10, 10, true);
        {
            // The drawing context ends with its block, so the pixels are read only after drawing
            // has finished.
            juce::Graphics g (image);
            own.draw (g, { 0, 0, 10, 10 }, juce::RectanglePlacement::centred);
        }
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (5, 5), juce::Colours::red));
        {
            juce::Graphics g (image);
            // Drawn over the red square in the same image: the lime one covers it fully, so no
            // clearing is needed.
            green.draw (g, { 0, 0, 10, 10 }, juce::RectanglePlacement::centred);
        }
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (5, 5), juce::Colours::lime));
    }

    TEST_F (IconTest, CopiesAreDeepAndMovesEmptyTheSource)
    {
        auto original = makeIconFromSvg (squareSvg);
        auto copy = original;
        ASSERT_NE (copy.drawable, nullptr);
        EXPECT_NE (copy.drawable.get(), original.drawable.get());
        // Only the copy is recoloured; the original's leaf must still be red below, which a shared
        // drawable would not allow.
        copy.recolour (juce::Colours::blue);

        std::vector<juce::Drawable*> leaves;
        collectLeaves (*original.drawable, leaves);
        ASSERT_EQ (leaves.size(), 1u);
        EXPECT_EQ (dynamic_cast<juce::DrawableShape*> (leaves[0])->getFill().colour, juce::Colours::red);

        auto moved = std::move (original);
        // The source is read after the move on purpose: it must be left with a null drawable, the
        // same state as an icon that never had a drawing.
        EXPECT_EQ (original.drawable, nullptr);
        EXPECT_NE (moved.drawable, nullptr);

        const DrawableIcon empty;
        // Copying has to cope with a null drawable, as there is nothing to clone.
        const auto emptyCopy = empty;
        EXPECT_EQ (emptyCopy.drawable, nullptr);
    }

    TEST_F (IconTest, AnIconWithoutDrawingDrawsAndRecoloursNothing)
    {
        // Text that does not parse gives an icon with a null drawable and no error, and so does a
        // null text.
        auto broken = makeIconFromSvg ("<svg this is not xml");
        EXPECT_EQ (broken.drawable, nullptr);
        EXPECT_EQ (makeIconFromSvg (nullptr).drawable, nullptr);

        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        // Both calls meet a null drawable and must return without touching the image.
        broken.recolour (juce::Colours::red);
        broken.draw (g, { 0, 0, 8, 8 }, juce::RectanglePlacement::centred);
        EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return ! c.isTransparent(); }), 0);

        // Buttons and components holding such an icon paint nothing either.
        IconButton button (IconButton::Icons { std::move (broken) });
        button.setSize (8, 8);
        // With a colour set, painting has an id to apply, so the recolouring path also runs into
        // the missing drawing.
        button.setColour (IconButton::iconColourId, juce::Colours::red);
        EXPECT_EQ (test::countPixels (paintToImage (button), [] (juce::Colour c) { return ! c.isTransparent(); }), 0);

        IconComponent component;
        component.setSize (8, 8);
        component.setIcon (DrawableIcon(), true);
        EXPECT_EQ (test::countPixels (paintToImage (component), [] (juce::Colour c) { return ! c.isTransparent(); }), 0);
    }

    TEST_F (IconTest, DefaultButtonAndComponentWithoutIconPaintNothing)
    {
        IconButton button;
        button.setSize (8, 8);
        EXPECT_TRUE (button.getName().isEmpty());
        EXPECT_EQ (test::countPixels (paintToImage (button), [] (juce::Colour c) { return ! c.isTransparent(); }), 0);

        IconComponent component;
        component.setSize (8, 8);
        EXPECT_EQ (test::countPixels (paintToImage (component), [] (juce::Colour c) { return ! c.isTransparent(); }), 0);
    }

    // The button's colour-id choice ---------------------------------------------------------------------

    enum class SetOn
    {
        // The order matters: colourCaseName uses the enumerator's value as an index into its array
        // of names.
        button,
        ancestor,
        lookAndFeel
    };

    // One row of the table: the button's state, the ids that are given a colour, the id whose
    // colour must be painted, and the place where the colours are set. Each id in idsSet gets the
    // colour colourForId makes for it.
    struct ColourCase
    {
        bool toggled;
        bool highlighted;
        std::vector<int> idsSet;
        int expectedId; // 0: none applies, the SVG's own red stays
        SetOn where = SetOn::button;
    };

    // Gives ids with different low bytes different opaque colours. The low byte is multiplied so
    // that each step adds 16 to every channel: 1 gives 0xFF10101F and 2 gives 0xFF20202F. Larger
    // values run over into the alpha byte, where the OR with 0xFF000000 keeps every bit set, so
    // the colour stays opaque.
    juce::Colour colourForId (int id)
    {
        return juce::Colour (0xFF000000u | (juce::uint32) ((id & 0xff) * 0x101010 + 0x0f));
    }

    // The rows follow one rule: a highlighted button takes the highlighted id of its toggle state
    // if that is set, otherwise the plain id of the same state, otherwise the SVG keeps its red.
    // Ids of the other toggle state never stand in. With iconColourId, iconOnColourId and
    // iconHighlightedColourId set on a button that is on and highlighted, the on-highlighted id is
    // missing, so iconOnColourId wins. A highlighted id is likewise ignored while the button is
    // not highlighted. The last four rows repeat the choice with colours from the look and feel or
    // an ancestor.
    const ColourCase colourCases[] {
        { false, false, {}, 0 },
        { false, true, {}, 0 },
        { false, false, { IconButton::iconColourId }, IconButton::iconColourId },
        { false, true, { IconButton::iconColourId }, IconButton::iconColourId },
        { false, true, { IconButton::iconColourId, IconButton::iconHighlightedColourId }, IconButton::iconHighlightedColourId },
        { false, false, { IconButton::iconColourId, IconButton::iconHighlightedColourId }, IconButton::iconColourId },
        { false, true, { IconButton::iconHighlightedColourId }, IconButton::iconHighlightedColourId },
        { false, false, { IconButton::iconHighlightedColourId }, 0 },
        { false, true, { IconButton::iconOnColourId, IconButton::iconOnHighlightedColourId }, 0 },
        { true, false, { IconButton::iconColourId }, 0 },
        { true, false, { IconButton::iconOnColourId }, IconButton::iconOnColourId },
        { true, true, { IconButton::iconOnColourId, IconButton::iconOnHighlightedColourId }, IconButton::iconOnHighlightedColourId },
        { true, true, { IconButton::iconColourId, IconButton::iconOnColourId, IconButton::iconHighlightedColourId }, IconButton::iconOnColourId },
        { true, true, { IconButton::iconHighlightedColourId }, 0 },
        { true, true, { IconButton::iconOnHighlightedColourId }, IconButton::iconOnHighlightedColourId },
        { true, false, { IconButton::iconOnColourId, IconButton::iconOnHighlightedColourId }, IconButton::iconOnColourId },
        { false, true, { IconButton::iconColourId, IconButton::iconHighlightedColourId }, IconButton::iconHighlightedColourId, SetOn::lookAndFeel },
        { true, false, { IconButton::iconOnColourId }, IconButton::iconOnColourId, SetOn::lookAndFeel },
        { false, true, { IconButton::iconColourId, IconButton::iconHighlightedColourId }, IconButton::iconHighlightedColourId, SetOn::ancestor },
        { true, false, { IconButton::iconOnColourId }, IconButton::iconOnColourId, SetOn::ancestor },
    };

    // GoogleTest finds this function by argument-dependent lookup and uses it to print the
    // parameter when a case fails, so it must stay in the namespace of ColourCase.
    void PrintTo (const ColourCase& c, std::ostream* os)
    {
        *os << "expected id 0x" << std::hex << c.expectedId;
    }

    class IconButtonColours : public test::UiTest, public ::testing::WithParamInterface<ColourCase>
    {
    };

    TEST_P (IconButtonColours, ChooseTheHighlightedIdOfTheStateThenItsPlainIdThenTheSvgsOwnColours)
    {
        const auto& c = GetParam();
        // The parent and the look and feel are declared before the button, so both outlive it.
        juce::Component parent;
        juce::LookAndFeel_V4 lookAndFeel;
        IconButton button (IconButton::Icons { makeIconFromSvg (squareSvg) });
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 10, 10);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // The over state is set by hand, so no mouse event is needed.
        button.setState (c.highlighted ? juce::Button::buttonOver : juce::Button::buttonNormal);

        for (const auto id : c.idsSet)
        {
            switch (c.where)
            {
                case SetOn::button: button.setColour (id, colourForId (id)); break;
                case SetOn::ancestor: parent.setColour (id, colourForId (id)); break;
                case SetOn::lookAndFeel: lookAndFeel.setColour (id, colourForId (id)); break;
            }
        }
        // Attached in every case, also when it holds none of the colours, so the rows expecting
        // red show that a plain look and feel supplies none of these ids. Its colours are set
        // before this call, because setting a colour on a look and feel does not notify the
        // components using it.
        button.setLookAndFeel (&lookAndFeel);

        const auto expected = c.expectedId == 0 ? juce::Colours::red : colourForId (c.expectedId);
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), expected));
        // Detached before the look and feel goes out of scope, as the button holds no ownership of
        // it.
        button.setLookAndFeel (nullptr);
    }

    // Builds a test name from letters, digits and underscores, the characters GoogleTest accepts.
    // The first row becomes "off_setNothing_0". The index at the end keeps names unique even if
    // two rows agree in everything else.
    std::string colourCaseName (const ::testing::TestParamInfo<ColourCase>& testInfo)
    {
        const auto& c = testInfo.param;
        std::string name = std::string (c.toggled ? "on" : "off") + (c.highlighted ? "Highlighted" : "") + "_set";

        // Adds the low byte of each id as two hex digits, padded so that the ids stay readable
        // when run together.
        for (const auto id : c.idsSet)
            name += juce::String::toHexString (id & 0xff).paddedLeft ('0', 2).toStdString();

        const char* where[] { "OnButton", "OnAncestor", "InLookAndFeel" };
        return name + (c.idsSet.empty() ? "Nothing" : where[(int) c.where]) + "_" + std::to_string (testInfo.index);
    }

    INSTANTIATE_TEST_SUITE_P (Table, IconButtonColours, ::testing::ValuesIn (colourCases), colourCaseName);

    TEST_F (IconTest, WithoutAnOnIconTheOnStateRecoloursItsOwnCopy)
    {
        // Only one icon is given, so the button has to derive the drawing for its on state from
        // it.
        IconButton button (IconButton::Icons { makeIconFromSvg (squareSvg) });
        button.setSize (10, 10);
        button.setColour (IconButton::iconOnColourId, juce::Colours::blue);

        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), juce::Colours::blue));
        button.setToggleState (false, juce::dontSendNotification);
        // Back in the off state the square is red again: the blue went into the on state's copy
        // and not into the shared original.
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), juce::Colours::red));

        // The last colour applied stays once the id is removed.
        button.setToggleState (true, juce::dontSendNotification);
        button.removeColour (IconButton::iconOnColourId);
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), juce::Colours::blue));

        // setIcon replaces both states.
        button.setIcon ({ makeIconFromSvg (squareSvg, juce::Colours::lime), makeIconFromSvg (squareSvg, juce::Colours::yellow) });
        // The button is still on, so the second icon of the pair is the one that shows.
        EXPECT_TRUE (test::coloursNear (paintToImage (button).getPixelAt (5, 5), juce::Colours::yellow));
    }

    TEST_F (IconTest, PlacementsFitOrKeepTheIconsOwnSize)
    {
        // A tolerance of 8 takes in small rounding differences but not half-covered edge pixels.
        const auto isRed = [] (juce::Colour c) { return test::coloursNear (c, juce::Colours::red, 8); };
        constexpr int ownSize = juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize;
        // Centred is 36 and doNotResize is 768, together 804; the build fails if the toolkit's
        // flag values ever change.
        static_assert (ownSize == 804);

        IconButton button (IconButton::Icons { makeIconFromSvg (squareSvg), std::nullopt, ownSize });
        button.setSize (40, 40);
        const auto atOwnSize = paintToImage (button);
        EXPECT_EQ (test::countPixels (atOwnSize, isRed), 100); // 10 x 10, centred
        // The margin is (40 - 10) / 2 = 15, so the square covers pixels 15 to 24 in both
        // directions and pixel 14 is still clear.
        EXPECT_TRUE (isRed (atOwnSize.getPixelAt (15, 15)));
        EXPECT_TRUE (atOwnSize.getPixelAt (14, 14).isTransparent());

        auto doubled = makeIconFromSvg (squareSvg);
        // The icon's scale applies even though the placement forbids resizing: 10 x 2 = 20 pixels,
        // with a margin of (40 - 20) / 2 = 10.
        doubled.scale = 2.0f;
        button.setIcon ({ std::move (doubled), std::nullopt, ownSize });
        const auto scaled = paintToImage (button);
        EXPECT_EQ (test::countPixels (scaled, isRed), 400); // 20 x 20 about the centre
        EXPECT_TRUE (isRed (scaled.getPixelAt (10, 10)));

        IconComponent component;
        component.setSize (40, 20);
        // With true the icon is fitted to the component: the width would allow a factor of 4 but
        // the height only 2, so the smaller one counts. The 20 pixel wide result starts at x = (40
        // - 20) / 2 = 10.
        component.setIcon (makeIconFromSvg (squareSvg), true);
        const auto fitted = paintToImage (component);
        EXPECT_EQ (test::countPixels (fitted, isRed), 400); // the height limits it: 20 x 20
        EXPECT_TRUE (isRed (fitted.getPixelAt (10, 0)));
        EXPECT_TRUE (fitted.getPixelAt (9, 10).isTransparent());

        // With false it keeps its own 10 x 10 size, hence 100 pixels.
        component.setIcon (makeIconFromSvg (squareSvg), false);
        EXPECT_EQ (test::countPixels (paintToImage (component), isRed), 100);
    }

    TEST_F (IconTest, SvgTextIsDrawnInTheRecolourColourWithTheTestTypeface)
    {
        constexpr const char* textSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="30" viewBox="0 0 60 30">
            <text x="2" y="24" font-size="24" fill="#000000">Hi</text></svg>)svg";
        IconComponent component;
        component.setSize (60, 30);
        component.setIcon (makeIconFromSvg (textSvg, juce::Colours::lime), false);
        const auto image = paintToImage (component);

        // Counts only nearly solid pixels, because antialiased glyph edges have a lower alpha and
        // vary with the typeface.
        const auto lime = test::countPixels (image, [] (juce::Colour c) {
            return c.getAlpha() > 200 && test::coloursNear (c, juce::Colours::lime, 8);
        });
        // Lime has no red and no blue, so a drawn pixel with more than a trace of either has
        // another colour. Faint edge pixels are included here.
        const auto other = test::countPixels (image, [] (juce::Colour c) {
            return c.getAlpha() > 0 && (c.getRed() > 8 || c.getBlue() > 8);
        });
        EXPECT_GT (lime, 40); // "Hi" at 24 px has well over 40 solid pixels in any sans face
        EXPECT_EQ (other, 0);
    }
} // namespace
} // namespace tavrin
