/*
 * Tests the value type that holds pixel and relative size limits per direction, and the free
 * functions that combine ranges. Pixel limits are kept twice, as an absolute pair and as a working
 * pair. Applying fractions to an area changes the working pair, and restoring copies the absolute
 * pair back. The later tests cover the steps a parent needs to build its own range: adding a
 * border, constraining one range by another, and appending children along one axis.
 */
#include "ui-toolkit/layout/SizeLimits.h"

#include <gtest/gtest.h>

namespace tavrin::Layout
{
namespace
{
    // The defaults place no restriction on either direction, whereas collapsed limits are zero in
    // the absolute pair too, so restoring cannot bring a size back.
    TEST (SizeLimitsTest, DefaultsAreUnboundedAndCollapsedIsAllZero)
    {
        const SizeLimits limits;
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (0, unbounded));
        EXPECT_EQ (limits.getRange (vertical), juce::Range<int> (0, unbounded));
        EXPECT_EQ (limits.getAbsoluteRange (vertical), juce::Range<int> (0, unbounded));
        EXPECT_FALSE (limits.hasRelativeLimits (horizontal));

        const auto collapsed = SizeLimits::makeCollapsed();
        EXPECT_EQ (collapsed.getSizeBounds (true), juce::Rectangle<int>());
        EXPECT_EQ (collapsed.getAbsoluteRange (horizontal), juce::Range<int>());
        EXPECT_EQ (collapsed.getAbsoluteRange (vertical), juce::Range<int>());
        EXPECT_FALSE (collapsed.hasRelativeLimits (vertical));
        EXPECT_EQ (otherOrientation (horizontal), vertical);
        EXPECT_EQ (otherOrientation (vertical), horizontal);
    }

    // The end set last wins: if it crosses the other end, that one is moved along, so a range
    // never ends up reversed here. Both the working and the absolute pair follow.
    TEST (SizeLimitsTest, PixelLimitsClampAndMoveTheOtherEndOnBothPairs)
    {
        SizeLimits limits;
        limits.setLimit (horizontal, false, -5);
        EXPECT_EQ (limits.minWidth, 0);
        limits.setLimit (vertical, true, 2000000);
        EXPECT_EQ (limits.maxHeight, unbounded);

        limits.setLimit (horizontal, true, 200);
        // The minimum of 300 passes the maximum of 200 and pushes it up to 300. The maximum of 100
        // set next pulls the minimum down in the same way.
        limits.setLimit (horizontal, false, 300);
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (300, 300));
        limits.setLimit (horizontal, true, 100);
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (100, 100));
        EXPECT_EQ (limits.getAbsoluteRange (horizontal), juce::Range<int> (100, 100));
        EXPECT_EQ (limits.getRange (vertical), juce::Range<int> (0, unbounded));

        limits.setRelativeLimit (vertical, true, 0.5f);
        // The last argument decides whether the fraction at this end is cleared. Passing false
        // keeps the 0.5, and leaving it out resets the fraction to -1.
        limits.setLimit (vertical, true, 50, false);
        EXPECT_EQ (limits.maxRelativeHeight, 0.5f);
        limits.setLimit (vertical, true, 50);
        EXPECT_EQ (limits.maxRelativeHeight, -1.0f);
    }

    // Fractions are capped from above only. A negative value such as -0.5 is stored as it is and
    // counts as set, because only -1 means unset.
    TEST (SizeLimitsTest, RelativeFractionsAreCappedAtOneAndOnlyMinusOneIsUnset)
    {
        SizeLimits limits;
        limits.setRelativeLimit (horizontal, true, 1.5f);
        EXPECT_EQ (limits.maxRelativeWidth, 1.0f);
        limits.setRelativeLimit (horizontal, true, -0.5f);
        EXPECT_EQ (limits.maxRelativeWidth, -0.5f);
        EXPECT_TRUE (limits.hasRelativeLimits (horizontal));

        // The stored -0.5 has no effect when applied, so the range stays 0..unbounded.
        limits.applyRelativeLimits ({ 0, 0, 100, 100 });
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (0, unbounded));

        SizeLimits::RelativeRange range;
        range.setLimit (false, 3.0f);
        EXPECT_EQ (range.min, 1.0f);
        EXPECT_NE (range, SizeLimits::RelativeRange {});
    }

    // One area extent, a fraction of it, and the pixel count it must resolve to.
    struct RelativeCase
    {
        int extent;
        float fraction;
        int expected; // rounded half to even
    };

    class RelativeRoundingTest : public ::testing::TestWithParam<RelativeCase>
    {
    };

    // Fractions replace the pixel limits of the working pair while they are applied. With an
    // extent of 3, both width ends become 2 although the pixel minimum is 10, and restoring brings
    // back 10..unbounded.
    TEST_P (RelativeRoundingTest, ResolvesAgainstTheAreaAndRestoresTheAbsoluteRange)
    {
        const auto c = GetParam();
        SizeLimits limits;
        // Set before the fractions, since a pixel limit clears the fraction at its own end.
        limits.setLimit (horizontal, false, 10);
        limits.setRelativeLimit (horizontal, false, c.fraction);
        limits.setRelativeLimit (horizontal, true, c.fraction);
        limits.setRelativeLimit (vertical, true, c.fraction);

        limits.applyRelativeLimits ({ 0, 0, c.extent, c.extent });
        EXPECT_EQ (limits.maxWidth, c.expected);
        EXPECT_EQ (limits.minWidth, c.expected);
        EXPECT_EQ (limits.maxHeight, c.expected);
        EXPECT_EQ (limits.minHeight, 0);

        limits.restoreAbsoluteLimits();
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (10, unbounded));
        EXPECT_EQ (limits.getRange (vertical), juce::Range<int> (0, unbounded));
    }

    // The halves fall on both sides: 150.5 and 2.5 go down to 150 and 2, while 1.5 and 3.5 go up
    // to 2 and 4. Plain rounding up would fail on the first and third case.
    INSTANTIATE_TEST_SUITE_P (HalfToEven, RelativeRoundingTest,
                              ::testing::Values (RelativeCase { 301, 0.5f, 150 }, RelativeCase { 3, 0.5f, 2 },
                                                 RelativeCase { 5, 0.5f, 2 }, RelativeCase { 7, 0.5f, 4 },
                                                 RelativeCase { 200, 0.25f, 50 }, RelativeCase { 9, 1.0f, 9 }));

    // A resolved fraction may not cross a pixel limit at the other end, so 50 is lowered to the
    // maximum of 40 and 10 is raised to the minimum of 30.
    TEST (SizeLimitsTest, RelativeLimitsRespectTheOtherEndAndSkipAnEmptyArea)
    {
        SizeLimits limits;
        limits.setLimit (horizontal, true, 40);
        limits.setRelativeLimit (horizontal, false, 0.5f); // 50 of 100, but the max is 40
        // The area has a width but no height, which counts as empty, so even the horizontal
        // fraction is left unresolved.
        limits.applyRelativeLimits ({ 0, 0, 100, 0 });
        EXPECT_EQ (limits.minWidth, 0);
        limits.applyRelativeLimits ({ 0, 0, 100, 10 });
        EXPECT_EQ (limits.minWidth, 40);

        limits.setLimit (vertical, false, 30);
        limits.setRelativeLimit (vertical, true, 0.1f); // 10 of 100, but the min is 30
        limits.applyRelativeLimits ({ 0, 0, 100, 100 });
        EXPECT_EQ (limits.maxHeight, 30);
    }

    // Left and right add 2 + 4 = 6 to the horizontal range, top and bottom add 1 + 3 = 4 to the
    // vertical one. An unbounded maximum stays at unbounded instead of growing past it.
    TEST (SizeLimitsTest, BorderWidensBothDirectionsAndCapsTheMaximum)
    {
        SizeLimits limits;
        limits.setLimit (horizontal, false, 10);
        limits.setLimit (vertical, true, 20);
        limits.addBorder (juce::BorderSize<int> (1, 2, 3, 4)); // top, left, bottom, right
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (16, unbounded));
        EXPECT_EQ (limits.getRange (vertical), juce::Range<int> (4, 24));
        EXPECT_EQ (limits.getAbsoluteRange (vertical), juce::Range<int> (4, 24));
    }

    // Overlapping ranges give their intersection, as 10..80 within 20..100 gives 20..80. Ranges
    // without overlap collapse to the smaller of the two maxima, whichever side it comes from: 50
    // in the first case, 100 in the last.
    TEST (SizeLimitsTest, ConstrainingGivesTheIntersectionOrTheSmallerMaximum)
    {
        struct Case
        {
            juce::Range<int> content, own, expected;
        };
        for (const auto& c : { Case { { 50, 50 }, { 100, unbounded }, { 50, 50 } },
                               Case { { 10, 80 }, { 20, 100 }, { 20, 80 } },
                               Case { { 200, 300 }, { 0, 100 }, { 100, 100 } } })
        {
            SizeLimits limits;
            limits.setLimit (horizontal, true, c.content.getEnd());
            limits.setLimit (horizontal, false, c.content.getStart());
            limits.constrainRange (horizontal, c.own);
            EXPECT_EQ (limits.getRange (horizontal), c.expected) << c.content.getStart() << ".." << c.content.getEnd();
        }
    }

    // Along the main axis the minima and the maxima are added, with the maximum capped at
    // unbounded. Across it, the larger minimum and the larger maximum are taken.
    TEST (SizeLimitsTest, CombiningAddsAlongTheMainAxisAndTakesTheLargerAcross)
    {
        EXPECT_EQ (combineMainAxisRange ({ 10, 20 }, { 5, 7 }), juce::Range<int> (15, 27));
        EXPECT_EQ (combineMainAxisRange ({ 10, unbounded }, { 5, 7 }), juce::Range<int> (15, unbounded));
        // The sum of the minima is not capped, so it passes unbounded here and lifts the maximum
        // to 1200000 with it.
        EXPECT_EQ (combineMainAxisRange ({ 600000, unbounded }, { 600000, unbounded }),
                   juce::Range<int> (1200000, 1200000));
        // juce::Range raises an end that lies below its start, so the second argument is really
        // 30..30.
        EXPECT_EQ (combineCrossAxisRange ({ 10, 20 }, { 30, 15 }), juce::Range<int> (30, 30));

        // Summing has to start from zero, as default limits would already make both maxima
        // unbounded. Horizontally 10 + 4 gives 14 and b's open maximum keeps the sum unbounded;
        // vertically the larger values are 8 and 9.
        auto sum = SizeLimits::makeCollapsed();
        SizeLimits a, b;
        a.setLimit (horizontal, false, 10);
        a.setLimit (horizontal, true, 20);
        a.setLimit (vertical, true, 5);
        b.setLimit (horizontal, false, 4);
        b.setLimit (vertical, false, 8);
        b.setLimit (vertical, true, 9);
        sum.append (horizontal, a);
        sum.append (horizontal, b);
        EXPECT_EQ (sum.getRange (horizontal), juce::Range<int> (14, unbounded));
        EXPECT_EQ (sum.getRange (vertical), juce::Range<int> (8, 9));
        EXPECT_EQ (sum.getAbsoluteRange (horizontal), juce::Range<int>()) << "only the working pairs change";
    }
} // namespace
} // namespace tavrin::Layout
