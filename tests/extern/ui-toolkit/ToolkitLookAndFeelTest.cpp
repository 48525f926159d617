/*
 * Tests how the toolkit's look-and-feel classes choose fonts, lay out titles, compute areas and
 * draw controls. The drawing tests call a draw method directly on a transparent image and probe
 * single pixels inside and just outside the expected shape, so alpha 0 means that nothing was
 * drawn there. The geometry tests run tables of sizes, including ones too small for their margins.
 * Expected fill and outline colours are mostly read from the style of the object under test, which
 * lets a probe follow a change of style, while positions are fixed numbers.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/EditableComboBoxLookAndFeelMethods.h"
#include "ui-toolkit/tvrLookAndFeel.h"

#include <memory>

namespace tavrin
{
namespace
{
    using ToolkitLookAndFeelTest = test::UiTest;
    using Weight = tvrLookAndFeel::RobotoWeight;

    // What `paint` draws into a transparent image of the component's size.
    template <typename Paint>
    juce::Image paintWith (juce::Component& c, Paint&& paint)
    {
        // The last argument clears the image; without it, the checks for alpha 0 would read
        // undefined pixels. The component needs its size before this runs, and it is not painted
        // itself: it supplies only the dimensions.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    TEST_F (ToolkitLookAndFeelTest, RobotoFontsPickTheirWeightByStyleWithoutCase)
    {
        tvrLookAndFeel lf;
        struct Case
        {
            const char* name;
            const char* style;
            Weight weight;
        };

        // A style is matched without regard to case, and one with no weight of its own, such as
        // "Black", falls back to regular. "<Sans-Serif>" is JUCE's placeholder name for the
        // default sans-serif font, which has to lead to Roboto as well.
        for (const auto& c : { Case { "Roboto", "BOLD", Weight::bold }, Case { "Roboto", "Black", Weight::regular },
                               Case { "Roboto", "thin", Weight::thin }, Case { "Roboto", "Light", Weight::light },
                               Case { "Roboto", "Medium", Weight::medium }, Case { "Roboto", "Regular", Weight::regular },
                               Case { "<Sans-Serif>", "bold", Weight::bold } })
        {
            const auto typeface = lf.getTypefaceForFont (juce::Font (c.name, c.style, 12.0f));
            // Addresses are compared, so this holds only if both calls hand out the same typeface
            // object instead of loading a second copy.
            EXPECT_EQ (typeface.get(), lf.getRobotoTypeface (c.weight).get()) << c.name << " " << c.style;
        }

        for (auto w : { Weight::thin, Weight::light, Weight::regular, Weight::medium, Weight::bold })
        {
            ASSERT_NE (lf.getRobotoTypeface (w), nullptr);
            EXPECT_TRUE (lf.getRobotoTypeface (w)->getName().startsWith ("Roboto"));
        }

        // The style alone must not decide: "Bold" would match a Roboto weight, but the font's name
        // is not one that maps to Roboto.
        const auto other = lf.getTypefaceForFont (juce::Font ("Talvo Test Sans", "Bold", 12.0f));
        for (auto w : { Weight::thin, Weight::light, Weight::regular, Weight::medium, Weight::bold })
            EXPECT_NE (other.get(), lf.getRobotoTypeface (w).get()) << "another name goes to the framework's lookup";
    }

    TEST_F (ToolkitLookAndFeelTest, TheVersionLayoutIsBuiltOnceInGreyOnTwoLines)
    {
        tvrLookAndFeel lf;
        auto* layout = lf.createVersionLayout();
        ASSERT_NE (layout, nullptr);
        // The same pointer comes back the second time, so the look-and-feel keeps the layout and
        // the caller must not delete it.
        EXPECT_EQ (lf.createVersionLayout(), layout);
        EXPECT_EQ (layout->getNumLines(), 2);

        for (int i = 0; i < layout->getNumLines(); ++i)
            for (auto* run : layout->getLine (i).runs)
                EXPECT_EQ (run->colour, juce::Colour (0xFF9C9C9C));
    }

    TEST_F (ToolkitLookAndFeelTest, TheTwoWeightTitleSwitchesToMediumAtTheFirstCapital)
    {
        tvrLookAndFeel lf;
        // One stretch of the title with a single weight and colour, used both for the expected
        // table and for what the layout produced.
        struct Run
        {
            juce::String text;
            Weight weight;
            juce::uint32 colour;
        };
        struct Case
        {
            juce::String first, second;
            std::vector<Run> runs;
        };

        // The first text is medium and bright; the second is grey, light up to its first capital
        // and medium from there. In "split Two" the capital is at index 6, giving " split " and
        // "Two". With no capital the whole second text stays light, and with a capital at index 0
        // the light part shrinks to the joining space.
        for (const auto& c : {
                 Case { "Talvo", "split Two", { { "Talvo", Weight::medium, 0xFFF1F1F1 }, { " split ", Weight::light, 0xFF9C9C9C },
                                                 { "Two", Weight::medium, 0xFF9C9C9C } } },
                 Case { "Talvo", "split two", { { "Talvo", Weight::medium, 0xFFF1F1F1 }, { " split two", Weight::light, 0xFF9C9C9C } } },
                 Case { "Talvo", "Split", { { "Talvo", Weight::medium, 0xFFF1F1F1 }, { " ", Weight::light, 0xFF9C9C9C },
                                            { "Split", Weight::medium, 0xFF9C9C9C } } },
             })
        {
            const auto layout = lf.createTwoWeightTitle (c.first, c.second);
            ASSERT_EQ (layout.getNumLines(), 1);
            const auto& line = layout.getLine (0);
            // A run's range counts characters in the joined string, so the same string is rebuilt
            // here to cut the pieces from.
            const auto text = c.first + " " + c.second;
            std::vector<Run> runs;

            for (auto* run : line.runs)
            {
                const auto piece = text.substring (run->stringRange.getStart(), run->stringRange.getEnd());
                // Regular stands for "neither light nor medium". No case expects it, so a run in
                // some other typeface fails the comparison below.
                auto weight = Weight::regular;
                for (auto w : { Weight::light, Weight::medium })
                    if (run->font.getTypefacePtr() == lf.getRobotoTypeface (w))
                        weight = w;
                EXPECT_EQ (run->font.getHeight(), 17.0f);
                // Runs of one font and colour may be split at spaces: join them.
                if (! runs.empty() && runs.back().weight == weight && runs.back().colour == run->colour.getARGB())
                    runs.back().text += piece;
                else
                    runs.push_back ({ piece, weight, run->colour.getARGB() });
            }

            // This has to stop the test on a mismatch, because the loop below indexes both vectors
            // with one counter.
            ASSERT_EQ (runs.size(), c.runs.size()) << c.second;
            for (size_t i = 0; i < runs.size(); ++i)
            {
                EXPECT_EQ (runs[i].text, c.runs[i].text) << c.second;
                EXPECT_EQ (runs[i].weight, c.runs[i].weight) << runs[i].text;
                EXPECT_EQ (runs[i].colour, c.runs[i].colour) << runs[i].text;
            }
        }
    }

    TEST_F (ToolkitLookAndFeelTest, DialogTitleAreasMakeRoomForHalfTheIcon)
    {
        tvrLookAndFeel lf;
        juce::Image icon (juce::Image::ARGB, 40, 40, true);
        // A 40-pixel icon counts as 20 in the title area, half its width.
        lf.setDialogIcon (1, icon);
        lf.setDialogIcon (3, icon); // type 3 never has one
        juce::Component dialog;
        struct Case
        {
            int type;
            juce::Rectangle<int> size;
            juce::Rectangle<int> expected;
        };

        // Without an icon the area starts at x 23 and ends 20 short of the right edge: 300 - 23 -
        // 20 = 257. Type 1 moves the start by 20 to 43 and loses the same width, 237. Type 0 uses
        // an icon the look-and-feel brings itself and moves by 16. Type 7 is treated as having no
        // icon. In the 30 x 10 dialog both 30 - 43 - 20 and 10 - 20 are negative, so width and
        // height become 0 while the position stays.
        for (const auto& c : { Case { 3, { 0, 0, 300, 100 }, { 23, 10, 257, 80 } }, Case { 7, { 0, 0, 300, 100 }, { 23, 10, 257, 80 } },
                               Case { 1, { 0, 0, 300, 100 }, { 43, 10, 237, 80 } }, Case { 0, { 0, 0, 300, 100 }, { 39, 10, 241, 80 } },
                               Case { 1, { 0, 0, 30, 10 }, { 43, 10, 0, 0 } } })
        {
            dialog.setBounds (c.size);
            EXPECT_EQ (lf.getDialogTitleArea (dialog, c.type), c.expected) << "type " << c.type;
        }

        EXPECT_FALSE (lf.getDialogIcon (3).isValid());
        // Only type 1 was set by this test; the icons for 0, 2 and 4 come with the look-and-feel.
        for (auto type : { 0, 1, 2, 4 })
            EXPECT_TRUE (lf.getDialogIcon (type).isValid()) << type;
    }

    TEST_F (ToolkitLookAndFeelTest, DialogTitlesAndIconsAreCentredAgainstEachOther)
    {
        tvrLookAndFeel lf;
        juce::Image icon (juce::Image::ARGB, 64, 64, true);
        icon.clear (icon.getBounds(), juce::Colours::red);
        lf.setDialogIcon (2, icon);
        juce::Component dialog;
        dialog.setBounds (0, 0, 300, 120);
        juce::AttributedString title ("Title");
        title.setFont (lf.getRobotoFont (Weight::light, 18.0f));
        title.setColour (juce::Colours::white);

        juce::Image image (juce::Image::ARGB, 300, 120, true);
        juce::Graphics g (image);
        // The returned rectangle is where the text was placed, not the area of the whole title.
        const auto withIcon = lf.drawDialogTitle (g, dialog, 2, title);
        // Half the 64-pixel icon at x 20; the text after it, 32 + 20 = 52.
        EXPECT_EQ (withIcon.getX(), 52);
        // 20 is kept free on each side, and 42 is the icon's 32 plus 10. That gives 218, so the
        // text ends at 52 + 218 = 270.
        EXPECT_EQ (withIcon.getWidth(), 300 - 40 - 42);
        // The icon (32 high) is taller than the text: the text moves down by half the difference.
        EXPECT_EQ (withIcon.getY(), 10 + juce::roundToInt ((32 - withIcon.getHeight()) / 2.0));
        // At half size the icon covers x 20 to 51 and y 10 to 41. The first two probes lie just
        // inside opposite corners and the third lies just past the far one.
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (21, 11), juce::Colours::red));
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (51, 41), juce::Colours::red));
        EXPECT_EQ (image.getPixelAt (53, 43).getAlpha(), 0) << "the icon is drawn at half size";

        // This draws over the same image, so the pixel checks above have to come first. From here
        // on only the returned rectangle is used.
        const auto withoutIcon = lf.drawDialogTitle (g, dialog, 3, title);
        EXPECT_EQ (withoutIcon.getPosition(), juce::Point<int> (20, 10));
        // With no icon the text starts at 20 and is 250 wide, which puts its right end at 270 as
        // before.
        EXPECT_EQ (withoutIcon.getWidth(), 300 - 40 - 10);
    }

    TEST_F (ToolkitLookAndFeelTest, GeometryRules)
    {
        tvrLookAndFeel lf;
        // Both are output parameters; starting from 0 shows whether the call really wrote them.
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ("anything", false, 20, w, h);
        EXPECT_EQ (juce::Point<int> (w, h), juce::Point<int> (40, 20));

        struct Tick
        {
            int w, h;
            juce::Rectangle<int> box, mark;
        };
        // The box is a square with the shorter side, in the top left corner. The mark's inset from
        // the left is a fifth of the height: 4 for 20 and 2 for 10. At 10 x 40 that is 8 on either
        // side of a box only 10 wide, so the mark comes out empty instead of having a negative
        // size.
        for (const auto& c : { Tick { 20, 20, { 0, 0, 20, 20 }, { 4, 4, 12, 12 } }, Tick { 40, 10, { 0, 0, 10, 10 }, { 2, 2, 6, 6 } },
                               Tick { 10, 40, { 0, 0, 10, 10 }, { 8, 9, 0, 0 } }, Tick { 0, 0, {}, {} } })
        {
            EXPECT_EQ (tvrLookAndFeel::getTickBoxArea (c.w, c.h), c.box) << c.w << "x" << c.h;
            EXPECT_EQ (tvrLookAndFeel::getTickMarkArea (c.w, c.h), c.mark) << c.w << "x" << c.h;
        }

        struct Text
        {
            int margin, w;
            juce::Rectangle<int> area;
        };
        // The margin is taken from both sides: 100 - 2 x 5 = 90. For widths 5 and 8 the result
        // would be -5 and -2, so it is held at 0, while x stays at the margin.
        for (const auto& c : { Text { 5, 100, { 5, 0, 90, 30 } }, Text { 5, 5, { 5, 0, 0, 30 } }, Text { 5, 8, { 5, 0, 0, 30 } },
                               Text { 0, 8, { 0, 0, 8, 30 } } })
        {
            lf.textMargin = c.margin;
            EXPECT_EQ (lf.getTextArea (c.w, 30), c.area) << c.margin << " " << c.w;
        }

        juce::ComboBox box;
        juce::Label label;
        // The text begins one pixel down and takes the remaining height, 21 - 1 = 20. A box only
        // 10 wide leaves no room for text, and the width becomes 0, not negative. The font follows
        // the box's height: 0.8 x 21 = 16.8 and 0.8 x 31 = 24.8.
        for (const auto& [size, expected] : { std::pair { juce::Point<int> (100, 21), juce::Rectangle<int> (0, 1, 84, 20) },
                                              std::pair { juce::Point<int> (10, 31), juce::Rectangle<int> (0, 1, 0, 30) } })
        {
            box.setSize (size.x, size.y);
            lf.positionComboBoxText (box, label);
            EXPECT_EQ (label.getBounds(), expected);
            EXPECT_FLOAT_EQ (label.getFont().getHeight(), 0.8f * (float) size.y);
        }
    }

    TEST_F (ToolkitLookAndFeelTest, OnlyAVerticalScrollbarPaintsItsThumbLighterUnderTheMouse)
    {
        tvrLookAndFeel lf;
        juce::ScrollBar bar (true);
        bar.setSize (12, 100);
        const juce::Colour thumb (0xFF404040);
        bar.setColour (juce::ScrollBar::thumbColourId, thumb);

        for (const auto over : { false, true })
        {
            // After the area come the vertical flag, the thumb's start and length, and the
            // mouse-over and mouse-down states. A thumb at 30 with length 20 covers rows 30 to 49,
            // which is why rows 29 and 50 must be empty.
            const auto vertical = paintWith (bar, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 30, 20, over, false); });
            EXPECT_TRUE (test::coloursNear (vertical.getPixelAt (6, 40), over ? tvrLookAndFeel::lighten (thumb) : thumb));
            EXPECT_EQ (vertical.getPixelAt (1, 40).getAlpha(), 0) << "the thumb is inset by 2";
            EXPECT_EQ (vertical.getPixelAt (6, 29).getAlpha(), 0);
            EXPECT_EQ (vertical.getPixelAt (6, 50).getAlpha(), 0);

            // Same bar and numbers with the vertical flag off: the flag passed in decides, not the
            // bar's own orientation, and nothing is painted.
            const auto horizontal = paintWith (bar, [&] (juce::Graphics& g) { lf.drawScrollbar (g, bar, 0, 0, 12, 100, false, 30, 20, over, false); });
            EXPECT_EQ (test::countPixels (horizontal, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
        }

        // 255 - (255 - 64) x 0.71428573 = 118.57, to the nearest 119.
        EXPECT_EQ (tvrLookAndFeel::lighten (thumb), juce::Colour (119, 119, 119));
    }

    TEST_F (ToolkitLookAndFeelTest, WithoutTheHooksTheComboButtonsAreSolidRectangles)
    {
        // The base class is used directly here, so its own fallback drawing is what gets tested.
        EditableComboBoxLookAndFeelMethods defaults;
        juce::TextButton button;
        button.setSize (20, 10);

        for (const auto on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            const auto add = paintWith (button, [&] (juce::Graphics& g) { defaults.drawAddButton (g, button); });
            const auto del = paintWith (button, [&] (juce::Graphics& g) { defaults.drawDeleteButton (g, button); });
            const auto item = paintWith (button, [&] (juce::Graphics& g) { defaults.drawItemDeleteButton (g, button); });
            const auto grey = juce::Colour (0xFF808080);

            // Two opposite corners and the middle show that the rectangle reaches the edges. Add
            // turns blue and delete red when toggled on, and both are grey when off; the item
            // button is red in either state.
            for (const auto p : { juce::Point<int> (0, 0), juce::Point<int> (19, 9), juce::Point<int> (10, 5) })
            {
                EXPECT_EQ (add.getPixelAt (p.x, p.y), on ? juce::Colour (0xFF0000FF) : grey);
                EXPECT_EQ (del.getPixelAt (p.x, p.y), on ? juce::Colour (0xFFFF0000) : grey);
                EXPECT_EQ (item.getPixelAt (p.x, p.y), juce::Colour (0xFFFF0000));
            }
        }
    }

    TEST_F (ToolkitLookAndFeelTest, TheToolkitDrawsTheComboButtonsWithAPlusOrAMinus)
    {
        tvrLookAndFeel lf;
        juce::TextButton button;
        button.setSize (24, 22);
        const juce::Colour addOn (0xFF2060C0), deleteOn (0xFFC03030);
        // These IDs have to equal the ones the drawing code looks up on the button. The colours
        // show only while the button is toggled on; otherwise the style's fill is used.
        button.setColour (0x0FEDCBA1, addOn);
        button.setColour (0x0FEDCBA2, deleteOn);
        const auto fill = lf.getDrawHelpers().getStyle (true).fill;

        // Add: shape (3, 0, 20, 20), centre (13, 10), reach 7. Delete: shape (1, 0, 20, 20), centre (11, 10).
        for (const auto on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            // The add shape covers x 3 to 22 and the delete shape x 1 to 20, so column 1 is free
            // on the one and column 22 on the other. The glyph probes sit 5 pixels from the
            // centre, within the reach of 7. Flat fills are compared with a tolerance of 2, glyph
            // strokes with 40 because their edges may blend with the fill.
            const auto add = paintWith (button, [&] (juce::Graphics& g) { lf.drawAddButton (g, button); });
            EXPECT_TRUE (test::coloursNear (add.getPixelAt (5, 3), on ? addOn : fill, 2));
            EXPECT_EQ (add.getPixelAt (1, 10).getAlpha(), 0) << "left of the shape";
            EXPECT_TRUE (test::coloursNear (add.getPixelAt (13, 5), juce::Colours::black, 40)) << "the plus's upright";
            EXPECT_TRUE (test::coloursNear (add.getPixelAt (8, 10), juce::Colours::black, 40)) << "the plus's bar";

            const auto del = paintWith (button, [&] (juce::Graphics& g) { lf.drawDeleteButton (g, button); });
            // The minus turns white when the button is on, whereas the plus stays black in both
            // states.
            const auto glyph = on ? juce::Colours::white : juce::Colours::black;
            EXPECT_TRUE (test::coloursNear (del.getPixelAt (16, 3), on ? deleteOn : fill, 2));
            EXPECT_TRUE (test::coloursNear (del.getPixelAt (7, 10), glyph, 40)) << "the minus";
            EXPECT_TRUE (test::coloursNear (del.getPixelAt (11, 5), on ? deleteOn : fill, 2)) << "no upright on a minus";
            EXPECT_EQ (del.getPixelAt (22, 10).getAlpha(), 0) << "right of the shape";
        }

        // The item delete button: inset by 2, 3 on the far side of an odd length; square.
        juce::Component row, itemButton;
        row.addAndMakeVisible (itemButton);
        // Width 15 loses 2 on the left and 3 on the right, height 14 loses 2 on each side. Both
        // leave 10, so the square covers 2 to 11 in both directions, and 12 is the first empty
        // column and row.
        itemButton.setSize (15, 14);
        const auto item = paintWith (itemButton, [&] (juce::Graphics& g) { lf.drawItemDeleteButton (g, itemButton); });
        EXPECT_EQ (item.getPixelAt (1, 5).getAlpha(), 0);
        EXPECT_TRUE (test::coloursNear (item.getPixelAt (2, 2), fill, 2)) << "square corner";
        EXPECT_TRUE (test::coloursNear (item.getPixelAt (11, 11), fill, 2));
        EXPECT_EQ (item.getPixelAt (12, 7).getAlpha(), 0) << "3 pixels off the odd side";
        EXPECT_EQ (item.getPixelAt (7, 12).getAlpha(), 0);
    }

    TEST_F (ToolkitLookAndFeelTest, TheComboBoxDrawsItsBoxArrowAndButtonDivider)
    {
        tvrLookAndFeel lf;
        juce::ComboBox box;
        box.setSize (100, 20);
        const auto style = lf.getDrawHelpers().getStyle (true);
        // The four numbers after the pressed flag are the button's area, x 80 to 99. The divider
        // is therefore expected at its left edge and the arrow around x 90.
        const auto image = paintWith (box, [&] (juce::Graphics& g) { lf.drawComboBox (g, 100, 20, false, 80, 0, 20, 20, box); });

        // Lines and the arrow get wider tolerances than the fill, as their edges can blend with
        // what lies beneath.
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (80, 10), style.outline, 40)) << "the divider";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (90, 11), style.outline, 60)) << "the arrow";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (40, 10), style.fill, 12)) << "the box";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (90, 4), style.fill, 12)) << "above the downward arrow";
    }

    TEST_F (ToolkitLookAndFeelTest, ComboBoxLookAndFeelLetsClicksThroughItsLabelAndUsesItsOwnFont)
    {
        ComboBoxLookAndFeel lf;
        juce::ComboBox box;
        box.setSize (100, 21);
        // The look-and-feel returns a raw pointer that the caller owns. A failing hit test lets a
        // click on the text reach the combo box below it.
        std::unique_ptr<juce::Label> label (lf.createComboBoxTextBox (box));
        EXPECT_FALSE (label->hitTest (5, 5));
        EXPECT_NE (dynamic_cast<MouseTransparentLabel*> (label.get()), nullptr);

        // Border and font are set after the label was created, so they have to be applied when the
        // text is positioned. The fixed height of 9 replaces the 0.8 x 21 = 16.8 that the plain
        // look-and-feel would use.
        lf.labelBorder = juce::BorderSize<int> (1, 2, 3, 4);
        lf.comboFont = juce::Font (9.0f);
        lf.positionComboBoxText (box, *label);
        EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (1, 2, 3, 4));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 9.0f);

        tvrLookAndFeel plain;
        // The plain look-and-feel differs here: its label takes clicks itself and has no border.
        std::unique_ptr<juce::Label> plainLabel (plain.createComboBoxTextBox (box));
        EXPECT_TRUE (plainLabel->hitTest (5, 5));
        EXPECT_EQ (plainLabel->getBorderSize(), juce::BorderSize<int>());
    }

    TEST_F (ToolkitLookAndFeelTest, SliderTextBoxesLetChildrenTakeTheMouse)
    {
        tvrLookAndFeel lf;
        juce::Slider slider;
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
        std::unique_ptr<juce::Label> label (lf.createSliderTextBox (slider));
        // Each flag starts as the opposite of its expected value, so a call that left them
        // untouched would fail.
        bool self = true, children = false;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        // The label's own area lets the mouse through, but a child such as its text editor can
        // still be clicked.
        EXPECT_TRUE (children);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::orange);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    }
} // namespace
} // namespace tavrin
