#include "UiTestHarness.h"

#include "ui-toolkit/RotaryArcPainter.h"
#include "ui-toolkit/RotarySliderGlintV1.h"

#include <cmath>

namespace tavrin
{
namespace
{
    using RotarySliderTest = test::UiTest;
    using Options = RotarySliderGlintV1::Options;

    Options makeOptions (int shadowRadius, float ringGap, float ringThickness)
    {
        Options options;
        options.shadow = juce::DropShadow (juce::Colours::transparentBlack, shadowRadius, {});
        options.ringGap = ringGap;
        options.ringThickness = ringThickness;
        return options;
    }

    TEST_F (RotarySliderTest, DiscAndRingSquaresFollowTheShadowRadiusGapAndThickness)
    {
        struct Case
        {
            int w, h, shadowRadius;
            float gap, thickness;
            float discSide;
            juce::Rectangle<float> disc, ring;
        };
        const Case cases[] = {
            { 120, 120, 20, 3.0f, 4.0f, 80.0f, { 20, 20, 80, 80 }, { 15, 15, 90, 90 } },
            { 100, 60, 5, 2.0f, 2.0f, 50.0f, { 25, 5, 50, 50 }, { 22, 2, 56, 56 } },
            // narrower than twice the shadow radius: a disc of negative side, a ring clamped at 0
            { 20, 20, 20, 3.0f, 4.0f, -20.0f, { 20, 20, -20, -20 }, { 15, 15, 0, 0 } },
        };
        for (const auto& c : cases)
        {
            const auto options = makeOptions (c.shadowRadius, c.gap, c.thickness);
            juce::Component component;
            component.setSize (c.w, c.h);
            SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
            EXPECT_FLOAT_EQ (options.getDiscSide (component), c.discSide);
            EXPECT_EQ (options.getDiscSquare (component), c.disc);
            EXPECT_EQ (options.getRingSquare (component), c.ring);
        }
    }

    TEST_F (RotarySliderTest, OnlyTheRingSquareWithRoundedCornersTakesClicks)
    {
        // Ring (7.7, 7.7, 84.6, 84.6): the rounded square runs from 8 to 92, right and bottom excluded.
        RotarySliderGlintV1 slider (makeOptions (10, 2.05f, 0.5f));
        slider.setSize (100, 100);
        struct Case
        {
            int x, y;
            bool hit;
        };
        const Case cases[] = { { 8, 8, true }, { 7, 50, false }, { 50, 7, false }, { 91, 91, true },
                               { 92, 50, false }, { 50, 92, false }, { 0, 0, false }, { 99, 99, false },
                               { 10, 10, true } /* a corner of the square outside the disc */ };
        for (const auto& c : cases)
            EXPECT_EQ (slider.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
    }

    // A 120 x 120 knob with a transparent shadow of radius 20: disc of radius 40 about (60, 60), value arc
    // 4 pixels wide on radius 45, the pointer reaching radius 49 (plus its round cap).
    class ValueArcTest : public RotarySliderTest
    {
    protected:
        ValueArcTest() : slider (makeOptions (20, 3.0f, 4.0f))
        {
            slider.setSize (120, 120);
            slider.setRange (0.0, 1.0);
            slider.setColour (juce::Slider::backgroundColourId, disc);
            slider.setColour (juce::Slider::thumbColourId, thumb);
        }

        // The pixel at a proportion of the rotary range and a distance from the centre.
        juce::Colour sample (const juce::Image& image, double proportion, float radius = 45.0f) const
        {
            const auto r = slider.getRotaryParameters();
            const auto angle = r.startAngleRadians + (r.endAngleRadians - r.startAngleRadians) * (float) proportion;
            return image.getPixelAt (juce::roundToInt (60.0f + std::sin (angle) * radius),
                                     juce::roundToInt (60.0f - std::cos (angle) * radius));
        }

        static bool isEmpty (juce::Colour c) { return c.getAlpha() == 0; }

        const juce::Colour disc { 0xFF202020 }, thumb { 0xFF3080FF }, highlight { 0xFFFF8000 };
        RotarySliderGlintV1 slider;
    };

    TEST_F (ValueArcTest, ArcRunsFromTheMinimumToTheValueAndEndsInARadialPointer)
    {
        slider.setValue (0.25);
        const auto image = paintToImage (slider);
        for (const auto p : { 0.02, 0.1, 0.2 })
            EXPECT_TRUE (test::coloursNear (sample (image, p), thumb, 2)) << p;
        for (const auto p : { 0.3, 0.5, 0.75, 0.98 })
            EXPECT_TRUE (isEmpty (sample (image, p))) << p;

        EXPECT_TRUE (test::coloursNear (sample (image, 0.25, 48.0f), thumb, 2)) << "the pointer, outside the ring";
        EXPECT_TRUE (isEmpty (sample (image, 0.25, 54.0f))) << "4 pixels beyond the ring and its cap, no more";
        EXPECT_TRUE (isEmpty (sample (image, 0.1, 50.0f))) << "only at the value";
        EXPECT_TRUE (test::coloursNear (image.getPixelAt (60, 60), disc, 2));
    }

    TEST_F (ValueArcTest, HighlightRangeRecoloursTheOverlappingPartOfTheArc)
    {
        slider.setColour (RotarySliderGlintV1::arcHighlightColourId, highlight);
        struct Case
        {
            double highlightStart, highlightEnd, value;
            std::vector<std::pair<double, bool>> samples; // proportion, highlighted
            bool pointerHighlighted;
        };
        const Case cases[] = {
            { 0.2, 0.4, 0.5, { { 0.1, false }, { 0.3, true }, { 0.45, false } }, false },
            { 0.2, 0.4, 0.3, { { 0.1, false }, { 0.25, true } }, true },   // the value inside the range
            { 0.0, 1.0, 0.6, { { 0.05, true }, { 0.3, true }, { 0.55, true } }, true }, // covers the whole arc
            { 0.7, 0.9, 0.5, { { 0.1, false }, { 0.45, false } }, false }, // no overlap
            { 0.4, 0.4, 0.5, { { 0.1, false }, { 0.45, false } }, false }, // an empty range highlights nothing
        };
        for (const auto& c : cases)
        {
            slider.setHighlightRange (c.highlightStart, c.highlightEnd);
            slider.setValue (c.value);
            const auto image = paintToImage (slider);
            SCOPED_TRACE (juce::String (c.highlightStart) + " .. " + juce::String (c.highlightEnd) + " at " + juce::String (c.value));
            for (const auto& [p, highlighted] : c.samples)
                EXPECT_TRUE (test::coloursNear (sample (image, p), highlighted ? highlight : thumb, 2)) << p;
            EXPECT_TRUE (test::coloursNear (sample (image, c.value, 48.0f), c.pointerHighlighted ? highlight : thumb, 2));
            EXPECT_TRUE (isEmpty (sample (image, c.value + 0.05)));
        }
    }

    TEST_F (ValueArcTest, WithAnOriginTheArcRunsFromTheOriginTowardsTheValue)
    {
        auto options = slider.getOptions();
        options.useOrigin = true;
        options.origin = 0.5;
        RotarySliderGlintV1 bipolar (options);
        bipolar.setSize (120, 120);
        bipolar.setRange (0.0, 1.0);
        bipolar.setColour (juce::Slider::thumbColourId, thumb);

        struct Case
        {
            double value;
            std::vector<double> onArc, offArc;
        };
        const Case cases[] = { { 0.2, { 0.25, 0.35, 0.45 }, { 0.1, 0.6, 0.8 } }, { 0.8, { 0.55, 0.65, 0.75 }, { 0.2, 0.45, 0.9 } } };
        for (const auto& c : cases)
        {
            bipolar.setValue (c.value);
            const auto image = paintToImage (bipolar);
            for (const auto p : c.onArc)
                EXPECT_TRUE (test::coloursNear (sample (image, p), thumb, 2)) << c.value << ": " << p;
            for (const auto p : c.offArc)
                EXPECT_TRUE (isEmpty (sample (image, p))) << c.value << ": " << p;
            EXPECT_TRUE (test::coloursNear (sample (image, c.value, 48.0f), thumb, 2)) << "pointer at " << c.value;
        }
    }

    TEST_F (ValueArcTest, WithoutAHighlightColourTheHighlightContrastsFullyWithTheThumb)
    {
        slider.setHighlightRange (0.2, 0.4);
        slider.setValue (0.5);
        for (const auto& [thumbColour, expected] : { std::pair { juce::Colour (0xFFFFF000), juce::Colours::black },
                                                     std::pair { juce::Colour (0xFF101060), juce::Colours::white } })
        {
            slider.setColour (juce::Slider::thumbColourId, thumbColour);
            const auto image = paintToImage (slider);
            EXPECT_TRUE (test::coloursNear (sample (image, 0.3), expected, 2));
            EXPECT_TRUE (test::coloursNear (sample (image, 0.1), thumbColour, 2));
        }
    }

    TEST_F (ValueArcTest, ColoursComeFromTheSliderThenItsParentThenTheLookAndFeel)
    {
        juce::Component parent;
        RotarySliderGlintV1 child (slider.getOptions());
        parent.addAndMakeVisible (child);
        child.setSize (120, 120);
        child.setValue (child.getMaximum());
        parent.setColour (juce::Slider::thumbColourId, thumb);
        EXPECT_TRUE (test::coloursNear (sample (paintToImage (child), 0.5), thumb, 2)) << "the parent's";
        EXPECT_EQ (RotarySliderGlintV1::lookUpColour (child, juce::Slider::thumbColourId), thumb);
        EXPECT_EQ (RotarySliderGlintV1::lookUpColour (child, juce::Slider::backgroundColourId),
                   child.getLookAndFeel().findColour (juce::Slider::backgroundColourId));
        child.setColour (juce::Slider::thumbColourId, highlight);
        EXPECT_TRUE (test::coloursNear (sample (paintToImage (child), 0.5), highlight, 2)) << "its own";
    }

    TEST_F (RotarySliderTest, ArcSegmentFromMinimumToMaximumEndsInATickFourPixelsOutside)
    {
        juce::Slider slider;
        slider.setRange (0.0, 1.0);
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            RotaryArcPainter { slider, g, { 20.0f, 20.0f, 60.0f, 60.0f }, 2.0f }.drawArcSegment (0.0, 1.0, juce::Colours::red, false, true);
        }
        // The end angle 2.8 pi points down and to the right; the tick runs from radius 30 to 34.
        const auto angle = slider.getRotaryParameters().endAngleRadians;
        const auto at = [&] (float radius) {
            return image.getPixelAt (juce::roundToInt (50.0f + std::sin (angle) * radius),
                                     juce::roundToInt (50.0f - std::cos (angle) * radius));
        };
        EXPECT_TRUE (test::coloursNear (at (32.0f), juce::Colours::red, 2));
        EXPECT_EQ (at (37.0f).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (50, 50 + 32).getAlpha(), 0) << "the gap at the bottom stays empty";

        juce::Image clipped (juce::Image::ARGB, 10, 10, true);
        {
            juce::Graphics g (clipped);
            g.reduceClipRegion (juce::Rectangle<int>());
            RotaryArcPainter { slider, g, { 0.0f, 0.0f, 10.0f, 10.0f }, 2.0f }.drawArcSegment (0.0, 1.0, juce::Colours::red, true, true);
        }
        EXPECT_EQ (test::countPixels (clipped, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
    }

    TEST_F (RotarySliderTest, ValueTextTakesTheHighlightColourFromStartIncludedToEndExcluded)
    {
        const juce::Colour normal (0xFF112233), highlighted (0xFFAA5500);
        juce::Component parent;
        RotarySliderGlintV1 slider;
        parent.addAndMakeVisible (slider);
        slider.setRange (0.0, 1.0, 0.0);
        parent.setColour (juce::Slider::textBoxTextColourId, normal); // found on the ancestors
        slider.setHighlightRange (0.2, 0.4);
        slider.setColour (RotarySliderGlintV1::textHighlightColourId, highlighted);

        struct Case
        {
            double value;
            bool highlight;
        };
        for (const auto& c : { Case { 0.2, true }, Case { 0.3, true }, Case { 0.4, false }, Case { 0.1, false } })
        {
            slider.setValue (c.value);
            ASSERT_NE (slider.getValueLabel(), nullptr);
            EXPECT_EQ (slider.getValueLabel()->findColour (juce::Label::textColourId), c.highlight ? highlighted : normal) << c.value;
        }

        slider.removeColour (RotarySliderGlintV1::textHighlightColourId);
        slider.setValue (0.25);
        EXPECT_EQ (slider.getValueLabel()->findColour (juce::Label::textColourId), normal) << "no highlight colour set";
    }

    TEST_F (RotarySliderTest, ValueLabelFadesWithTheMouseAndSurvivesTheSlidersNewTextBoxes)
    {
        animation::ManualTicker ticker;
        RotarySliderGlintV1 slider (Options(), &ticker);
        slider.setSize (80, 100);
        auto* label = slider.getValueLabel();
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getAlpha(), 0.0f) << "faded out until the mouse comes";

        slider.getFader().easeIn();
        for (int i = 0; i < 100; ++i)
            ticker.advance (10.0);
        EXPECT_EQ (label->getAlpha(), 1.0f);

        // A colour change makes the slider replace its text box: the old label is deleted.
        juce::Component::SafePointer<juce::Label> old (label);
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::red);
        EXPECT_EQ (old, nullptr);
        ASSERT_NE (slider.getValueLabel(), nullptr);
        EXPECT_EQ (slider.getValueLabel()->getAlpha(), 1.0f) << "the new label takes the current fade";

        slider.getFader().easeOut();
        for (int i = 0; i < 300; ++i)
            ticker.advance (10.0);
        EXPECT_EQ (slider.getValueLabel()->getAlpha(), 0.0f) << "the fade reaches the new label";

        fadeValueLabel (slider, 0.5f);
        EXPECT_NEAR (slider.getValueLabel()->getAlpha(), 0.5f, 1.0f / 255.0f);

        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        EXPECT_EQ (slider.getValueLabel(), nullptr);
        fadeValueLabel (slider, 1.0f); // no label: nothing to do
        slider.setValue (0.3);
    }
} // namespace
} // namespace tavrin
