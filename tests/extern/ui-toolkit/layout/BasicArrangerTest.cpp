/*
 * Checks how the arranger divides a parent's area among its child sections, along the main axis
 * and across it. Most tests build a parent, give it an arranger and limits, set the parent's
 * bounds to run the layout, and compare the children's rectangles. Others ask the arranger
 * directly for combined size limits or content bounds, which depend on the same spacers and
 * visibility. Expected numbers are whole pixels, so rounding and the place of a spare pixel are
 * part of what is fixed here.
 */
#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/Section.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::Layout
{
namespace
{
    // An empty pair of braces means a free child, and a single number sets only the minimum.
    struct ChildLimits
    {
        int min = 0;
        int max = unbounded;
    };

    struct ArrangeCase
    {
        const char* name;
        Orientation orientation;
        std::vector<ChildLimits> children; // along the main axis
        juce::Rectangle<int> area;
        // One rectangle per child in the same order, in the coordinates of area, so an offset area
        // shifts them too.
        std::vector<juce::Rectangle<int>> expected;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    std::ostream& operator<< (std::ostream& os, const ArrangeCase& c) { return os << c.name; }

    // A parent whose arranger stacks the given children; the parent itself has no margin or padding.
    struct Tree
    {
        Tree (Orientation orientation, const std::vector<ChildLimits>& limits)
        {
            auto* arranger = new BasicArranger();
            arranger->setOrientation (orientation);
            parent.setArranger (arranger);
            for (const auto& l : limits)
            {
                auto* child = parent.addSection ("child");
                // The flag selects the end of the range: true sets the maximum, false the minimum.
                child->setLimit (orientation, true, l.max);
                child->setLimit (orientation, false, l.min);
                children.push_back (child);
            }
        }

        // The cast holds because the constructor installs a BasicArranger; a test that replaces it
        // with another kind must not call this.
        BasicArranger& arranger() { return *static_cast<BasicArranger*> (parent.getArranger()); }

        Section parent { "parent" };
        // Plain pointers to the parent's sections, usable only while parent keeps them.
        std::vector<Section*> children;
    };

    class BasicArrangerCaseTest : public ::testing::TestWithParam<ArrangeCase>
    {
    };

    TEST_P (BasicArrangerCaseTest, GivesTheExpectedBounds)
    {
        const auto& c = GetParam();
        Tree tree (c.orientation, c.children);
        // Setting the bounds runs the layout, so the limits must be in place before.
        tree.parent.setBounds (c.area);
        ASSERT_EQ (tree.children.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (tree.children[i]->getBounds(), c.expected[i]) << "child " << i;
    }

    // Three free children in 100 pixels get 33 each, and the pixel left over goes to index 1. With
    // maximumKept the first stops at 20 and the other takes the remaining 80. With minimaOverflow
    // the minimums need 120 of 100 pixels: neither shrinks, and the second ends at 127 although
    // the area ends at 107. In offsetArea 11 pixels become 5 and 6.
    INSTANTIATE_TEST_SUITE_P (
        Examples, BasicArrangerCaseTest,
        ::testing::Values (
            // The first pixel goes to index 1.
            ArrangeCase { "threeFreeVertical", vertical, { {}, {}, {} }, { 0, 0, 50, 100 },
                          { { 0, 0, 50, 33 }, { 0, 33, 50, 34 }, { 0, 67, 50, 33 } } },
            // The wider one waits until the narrower catches up.
            ArrangeCase { "widerWaits", horizontal, { { 10 }, { 50 } }, { 0, 0, 100, 20 },
                          { { 0, 0, 50, 20 }, { 50, 0, 50, 20 } } },
            ArrangeCase { "minimumKept", horizontal, { { 40 }, { 0 } }, { 0, 0, 50, 20 },
                          { { 0, 0, 40, 20 }, { 40, 0, 10, 20 } } },
            ArrangeCase { "maximumKept", horizontal, { { 0, 20 }, {} }, { 0, 0, 100, 20 },
                          { { 0, 0, 20, 20 }, { 20, 0, 80, 20 } } },
            ArrangeCase { "maximaLeaveTheEndEmpty", horizontal, { { 0, 30 }, { 0, 30 } }, { 0, 0, 100, 20 },
                          { { 0, 0, 30, 20 }, { 30, 0, 30, 20 } } },
            ArrangeCase { "minimaOverflow", vertical, { { 60 }, { 60 } }, { 5, 7, 10, 100 },
                          { { 5, 7, 10, 60 }, { 5, 67, 10, 60 } } },
            ArrangeCase { "offsetArea", horizontal, { {}, {} }, { 10, 20, 11, 5 },
                          { { 10, 20, 5, 5 }, { 15, 20, 6, 5 } } },
            ArrangeCase { "single", vertical, { { 0, 40 } }, { 0, 0, 10, 100 }, { { 0, 0, 10, 40 } } }));

    // A child narrower than its cell is positioned by its own justification. In a width of 200 a
    // 50 wide child leaves 150 free: left puts it at 0, centred at 75, right at 150.
    TEST (BasicArrangerTest, PlacesEachChildAcrossByItsOwnJustification)
    {
        struct Case
        {
            int justification;
            int expectedX;
        };
        for (const auto& c : { Case { juce::Justification::centred, 75 }, Case { juce::Justification::right, 150 },
                               Case { juce::Justification::left, 0 }, Case { juce::Justification::centredRight, 150 } })
        {
            Section parent ("parent");
            auto* child = parent.addSection ("child")->setMaxWidth (50)->setJustification (c.justification);
            parent.setBounds ({ 0, 0, 200, 100 });
            EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (c.expectedX, 0, 50, 100)) << c.justification;
        }

        // Across a horizontal arrangement: bottom and vertically centred, halves truncated.
        Section parent ("parent");
        parent.setArranger (new BasicArranger (BasicArranger::Options (horizontal, 0, { 0, unbounded }, 0)));
        auto* bottom = parent.addSection ("bottom")->setMaxHeight (10)->setJustification (juce::Justification::bottom);
        auto* middle = parent.addSection ("middle")->setMaxHeight (10)->setJustification (juce::Justification::centred);
        // The width of 40 is shared as 20 and 20. Across, 15 of the 25 pixels stay free: the
        // bottom child starts at 15, the centred one at 7 since 7.5 is cut off.
        parent.setBounds ({ 0, 0, 40, 25 });
        EXPECT_EQ (bottom->getBounds(), juce::Rectangle<int> (0, 15, 20, 10));
        EXPECT_EQ (middle->getBounds(), juce::Rectangle<int> (20, 7, 20, 10));
    }

    TEST (BasicArrangerTest, SpacersAddTheirExtentToTheLimitsAndTheLayout)
    {
        Tree tree (vertical, { { 10, 10 }, { 10, 10 }, { 10, 10 } });
        const auto plain = tree.arranger().computeSizeLimits (tree.parent.getChildren());
        // Three fixed children of 10 add up to 30 at both ends of the range.
        EXPECT_EQ (plain.getRange (vertical), juce::Range<int> (30, 30));

        tree.arranger().setChildSpacerSize (4, 4);
        tree.arranger().setChildSpacerPlacement (inBetween);
        // Two gaps of 4 between three children give 30 + 8 = 38, which also puts the children at
        // 0, 14 and 28.
        EXPECT_EQ (tree.arranger().computeSizeLimits (tree.parent.getChildren()).getRange (vertical),
                   juce::Range<int> (38, 38));
        tree.parent.setBounds ({ 0, 0, 20, 100 });
        EXPECT_EQ (tree.children[1]->getBounds(), juce::Rectangle<int> (0, 14, 20, 10));
        EXPECT_EQ (tree.children[2]->getBounds(), juce::Rectangle<int> (0, 28, 20, 10));

        tree.arranger().setChildSpacerPlacement (inBetween | before | after);
        // The flags combine: a spacer before the first and one after the last add 8 more, giving
        // 46.
        EXPECT_EQ (tree.arranger().computeSizeLimits (tree.parent.getChildren()).getRange (vertical),
                   juce::Range<int> (46, 46));
        // The same rectangle as before, yet the layout has to run again for the new placement to
        // show.
        tree.parent.setBounds ({ 0, 0, 20, 100 });
        EXPECT_EQ (tree.children[0]->getBounds().getY(), 4);

        // Spacers are 0 wide across, and the end of the size range never lies below its start.
        EXPECT_EQ (tree.arranger().computeSizeLimits (tree.parent.getChildren()).getRange (horizontal),
                   juce::Range<int> (0, unbounded));
        // A maximum of 2 below the minimum of 6 is raised to 6.
        tree.arranger().setChildSpacerSize (6, 2);
        EXPECT_EQ (tree.arranger().getChildSpacerSize(), juce::Range<int> (6, 6));
    }

    TEST (BasicArrangerTest, InBetweenSpacersSkipCollapsedEntriesButNotTheOneBefore)
    {
        Tree tree (vertical, { { 10, 10 }, { 10, 10 }, { 10, 10 } });
        tree.arranger().setChildSpacerSize (4, 4);
        tree.arranger().setChildSpacerPlacement (inBetween);

        // Two visible children of 10 and one spacer make 24: the collapsed middle entry loses its
        // own extent and the spacer before it.
        tree.children[1]->setVisibility (collapsed);
        // Only the third child gets a spacer before it.
        EXPECT_EQ (tree.arranger().computeSizeLimits (tree.parent.getChildren()).getRange (vertical),
                   juce::Range<int> (24, 24));

        tree.children[1]->setVisibility (visible);
        // Now the two visible children are preceded by an entry each, so both spacers remain: 20 +
        // 8 = 28.
        tree.children[0]->setVisibility (collapsed);
        // A collapsed first entry still gets the spacers after it.
        EXPECT_EQ (tree.arranger().computeSizeLimits (tree.parent.getChildren()).getRange (vertical),
                   juce::Range<int> (28, 28));
        // The cell spans x from 3 to 23, so a child of no width is centred at 13. The second child
        // starts after the spacer, at 5 + 4 = 9.
        tree.parent.setBounds ({ 3, 5, 20, 100 });
        // Centred across a 20 wide cell, at zero size.
        EXPECT_EQ (tree.children[0]->getBounds(), juce::Rectangle<int> (13, 5, 0, 0));
        EXPECT_EQ (tree.children[1]->getBounds(), juce::Rectangle<int> (3, 9, 20, 10));
    }

    // The second option decides what a relative height is a fraction of. With 0 it is the parent's
    // full 300, so half is 150; with 1 the fixed 100 is taken off first, and half of 200 is 100.
    TEST (BasicArrangerTest, RelativeLimitsReferToTheRemainingSpaceWhenAsked)
    {
        for (const auto remaining : { 0, 1 })
        {
            Section parent ("parent");
            parent.setArranger (new BasicArranger (BasicArranger::Options (vertical, remaining, { 0, unbounded }, 0)));
            auto* fixed = parent.addSection ("fixed")->setHeight (100);
            auto* relative = parent.addSection ("relative")->setRelativeHeight (0.5f);
            parent.setBounds ({ 0, 0, 50, 300 });

            const auto expectedHeight = remaining == 1 ? 100 : 150;
            EXPECT_EQ (fixed->getBounds(), juce::Rectangle<int> (0, 0, 50, 100));
            EXPECT_EQ (relative->getBounds(), juce::Rectangle<int> (0, 100, 50, expectedHeight));
            // The relative height narrows the limits only during the layout. If they stayed
            // narrowed, the next pass would start from the old result instead of the free range.
            EXPECT_EQ (relative->getOwnSizeLimits().getRange (vertical), juce::Range<int> (0, unbounded))
                << "restored after the pass";
        }
    }

    TEST (BasicArrangerTest, RelativeWidthRoundsHalfToEvenAndIsRestored)
    {
        Section parent ("parent");
        parent.setArranger (new BasicArranger (BasicArranger::Options (horizontal, 0, { 0, unbounded }, 0)));
        auto* child = parent.addSection ("child")->setRelativeWidth (0.5f);
        parent.setBounds ({ 0, 0, 301, 10 });
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (0, 0, 150, 10)); // 150.5 rounds to 150
        // Both ranges must agree again, and the next line pins them to the unlimited default.
        EXPECT_EQ (child->getOwnSizeLimits().getRange (horizontal), child->getOwnSizeLimits().getAbsoluteRange (horizontal));
        EXPECT_EQ (child->getOwnSizeLimits().getRange (horizontal), juce::Range<int> (0, unbounded));
    }

    // Sizes add up along the orientation and the largest counts across it: 30 + 20 by 40
    // horizontally, 30 by 10 + 40 vertically. The sections' own positions are ignored, the result
    // starts at the origin, and the collapsed section adds nothing.
    TEST (BasicArrangerTest, ContentBoundsStackTheChildrensNaturalSizes)
    {
        BasicArranger arranger;
        arranger.setOrientation (horizontal);
        Section a ("a"), b ("b"), gone ("gone");
        a.setBounds ({ 7, 7, 30, 10 });
        b.setBounds ({ 9, 9, 20, 40 });
        gone.setVisibility (collapsed);
        EXPECT_EQ (arranger.getContentBounds ({ &a, &b, &gone }), juce::Rectangle<int> (0, 0, 50, 40));
        arranger.setOrientation (vertical);
        EXPECT_EQ (arranger.getContentBounds ({ &a, &b }), juce::Rectangle<int> (0, 0, 30, 50));
        // With no sections both results are empty rectangles rather than an unlimited extent.
        EXPECT_EQ (arranger.getContentBounds ({}), juce::Rectangle<int>());
        EXPECT_EQ (arranger.computeSizeLimits ({}).getSizeBounds (true), juce::Rectangle<int>());
    }
} // namespace
} // namespace tavrin::Layout
