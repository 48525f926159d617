/*
 * Tests the layout section tree through its public calls, mostly by setting up a small tree,
 * reading limits or bounds back and comparing them with figures worked out by hand. Limits travel
 * upward, as a parent derives its effective range from its children, its own limits and its
 * borders. Bounds travel downward, as setting them on a parent arranges its children. The
 * remaining tests cover path lookup with its failure messages, layout callbacks, and the parent
 * and child links when sections are adopted, moved or deleted. Setters return the section, so
 * calls can be chained, and their order matters where a limit setter also changes the fit flags.
 */
#include "CapturedMessages.h"

#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/Section.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tavrin::Layout
{
namespace
{
    using test::CapturedMessages;

    // One setter call and the fit state it must leave behind. A single expected value is enough
    // because the horizontal and the vertical flag must both end up equal to it.
    struct FitCase
    {
        // Printed when an expectation fails, since the lambda itself cannot show which setter was
        // running.
        const char* name;
        std::function<void (Section&)> set;
        bool expectedFit;
    };

    // A setter that touches only the width turns fitting on in both directions, while one that
    // touches the height, alone or together with the width, turns it off in both. Code that wants
    // another combination has to call setFitToContent after the limit setters.
    TEST (SectionTest, EveryLimitSetterSetsBothFitFlagsByWhetherItTouchesTheWidthAlone)
    {
        const std::vector<FitCase> cases {
            { "setWidth", [] (Section& s) { s.setWidth (100); }, true },
            { "setMinWidth", [] (Section& s) { s.setMinWidth (1); }, true },
            { "setMaxWidth", [] (Section& s) { s.setMaxWidth (1); }, true },
            { "setRelativeWidth", [] (Section& s) { s.setRelativeWidth (0.5f); }, true },
            { "setMinRelativeWidth", [] (Section& s) { s.setMinRelativeWidth (0.5f); }, true },
            { "setMaxRelativeWidth", [] (Section& s) { s.setMaxRelativeWidth (0.5f); }, true },
            { "setLimit horizontal", [] (Section& s) { s.setLimit (horizontal, true, 5); }, true },
            { "setRelativeLimit horizontal", [] (Section& s) { s.setRelativeLimit (horizontal, false, 0.1f); }, true },
            { "setHeight", [] (Section& s) { s.setHeight (100); }, false },
            { "setMinHeight", [] (Section& s) { s.setMinHeight (1); }, false },
            { "setMaxHeight", [] (Section& s) { s.setMaxHeight (1); }, false },
            { "setRelativeHeight", [] (Section& s) { s.setRelativeHeight (0.5f); }, false },
            { "setMinRelativeHeight", [] (Section& s) { s.setMinRelativeHeight (0.5f); }, false },
            { "setMaxRelativeHeight", [] (Section& s) { s.setMaxRelativeHeight (0.5f); }, false },
            { "setLimit vertical", [] (Section& s) { s.setLimit (vertical, false, 5); }, false },
            { "setRelativeLimit vertical", [] (Section& s) { s.setRelativeLimit (vertical, true, 0.1f); }, false },
            { "setSize", [] (Section& s) { s.setSize (1, 2); }, false },
            { "setMinSize", [] (Section& s) { s.setMinSize (1, 2); }, false },
            { "setMaxSize", [] (Section& s) { s.setMaxSize (1, 2); }, false },
            { "setMinOrMaxSize", [] (Section& s) { s.setMinOrMaxSize (true, 1, 2); }, false },
            { "setRelativeSize", [] (Section& s) { s.setRelativeSize (0.1f, 0.2f); }, false },
            { "setMinRelativeSize", [] (Section& s) { s.setMinRelativeSize (0.1f, 0.2f); }, false },
            { "setMaxRelativeSize", [] (Section& s) { s.setMaxRelativeSize (0.1f, 0.2f); }, false },
            { "setMinOrMaxRelativeSize", [] (Section& s) { s.setMinOrMaxRelativeSize (false, 0.1f, 0.2f); }, false },
        };

        // The two flags start out opposite, and both starting orders are tried. Whatever the
        // expected value, each flag therefore has to change in one of the two runs, so a setter
        // that left one of them alone would fail.
        for (const auto& c : cases)
            for (const auto initial : { false, true })
            {
                Section section ("s");
                section.setFitToContent (initial, horizontal);
                section.setFitToContent (! initial, vertical);
                c.set (section);
                EXPECT_EQ (section.isFittingToContent (horizontal), c.expectedFit) << c.name;
                EXPECT_EQ (section.isFittingToContent (vertical), c.expectedFit) << c.name;
            }

        // Margin, padding and justification are not size limits, so the false set at the start of
        // the chain has to survive them.
        Section section ("s");
        section.setFitToContent (false)->setMargin (juce::BorderSize<int> (1))->setPadding (juce::BorderSize<int> (2))->setJustification (1);
        EXPECT_FALSE (section.isFittingToContent (horizontal)) << "non-limit setters leave the flags alone";
    }

    // Follows one section through a series of setters, so each expectation depends on what the
    // earlier calls left behind. Pixel limits are held between 0 and unbounded and fractions are
    // capped at 1, while a cleared fraction reads -1.
    TEST (SectionTest, SettersClampAndPixelSettersClearRelativeLimits)
    {
        Section section ("s");
        EXPECT_EQ (section.getSizeLimits().getSizeBounds (true), juce::Rectangle<int> (0, 0, unbounded, unbounded));
        // Setting a width fixes both ends, giving the range 100..100.
        section.setWidth (100);
        EXPECT_EQ (section.getOwnSizeLimits().getRange (horizontal), juce::Range<int> (100, 100));
        // -5 is raised to 0 and 2000000 is lowered to unbounded. The maximum width of 100 stays,
        // which is why the range reads 0..100 further down.
        section.setMinWidth (-5)->setMaxHeight (2000000);
        EXPECT_EQ (section.getOwnSizeLimits().minWidth, 0);
        EXPECT_EQ (section.getOwnSizeLimits().maxHeight, unbounded);

        // Sets the minimum and the maximum fraction together. The height fraction 1.5 is capped at
        // 1.0, and the pixel limits are kept beside the fractions.
        section.setRelativeSize (0.3f, 1.5f);
        EXPECT_EQ (section.getOwnSizeLimits().maxRelativeHeight, 1.0f);
        EXPECT_EQ (section.getOwnSizeLimits().getRange (horizontal), juce::Range<int> (0, 100)) << "pixels untouched";
        // A pixel minimum clears the relative minimum only, so the relative maximum of 0.3 is
        // still there afterwards.
        section.setMinSize (10, 10);
        EXPECT_EQ (section.getOwnSizeLimits().minRelativeWidth, -1.0f);
        EXPECT_EQ (section.getOwnSizeLimits().maxRelativeWidth, 0.3f);
        // This sets both pixel ends in both directions, so no fraction is left.
        section.setSize (20, 30);
        EXPECT_FALSE (section.hasRelativeLimits (horizontal));
        EXPECT_FALSE (section.hasRelativeLimits (vertical));
    }

    // When fitting, the children's combined range is constrained by the parent's own limits and
    // then the margin is added: 20 + 30 = 50, plus 3 left and 2 right, gives 55. When not fitting,
    // the children are ignored and the own minimum of 100 becomes 105, with the maximum staying
    // unbounded.
    TEST (SectionTest, FittingTakesTheChildrensLimitsWithinItsOwnPlusMargin)
    {
        for (const auto fit : { true, false })
        {
            Section parent ("parent");
            parent.setArranger (new BasicArranger (BasicArranger::Options (horizontal, 0, { 0, unbounded }, 0)));
            // setMinWidth turns both fit flags on, so setFitToContent has to come after it or the
            // false case would be overwritten.
            parent.setMinWidth (100)->setFitToContent (fit, horizontal);
            parent.setMargin (juce::BorderSize<int> (0, 3, 0, 2));
            parent.addSection ("a")->setWidth (20);
            parent.addSection ("b")->setWidth (30);

            const auto limits = parent.getSizeLimits();
            // Disjoint ranges (100..~ own, 50..50 content) collapse to the smaller maximum.
            EXPECT_EQ (limits.getRange (horizontal), fit ? juce::Range<int> (55, 55) : juce::Range<int> (105, unbounded));
            // No fractions are involved here, so the working range and the absolute one must
            // agree.
            EXPECT_EQ (limits.getAbsoluteRange (horizontal), limits.getRange (horizontal));
        }
    }

    // The parent's own vertical fraction is not passed on when the vertical direction does not
    // fit, and neither the child's height of 40 nor the vertical padding shows up there.
    // Horizontally the child's 0..unbounded gains 5 + 5 of padding and becomes 10..unbounded.
    TEST (SectionTest, NotFittingADirectionDropsItsRelativeLimitsFromTheEffectiveOnes)
    {
        Section parent ("parent");
        parent.addSection ("child")->setHeight (40);
        // setRelativeHeight switches both fit flags off, and the second call turns only the
        // horizontal one on again. Swapping the two would leave neither direction fitting.
        parent.setRelativeHeight (0.5f)->setFitToContent (true, horizontal);
        parent.setPadding (juce::BorderSize<int> (5));
        const auto limits = parent.getSizeLimits();
        EXPECT_FALSE (limits.hasRelativeLimits (vertical));
        EXPECT_EQ (limits.getRange (vertical), juce::Range<int> (0, unbounded));
        EXPECT_EQ (limits.getRange (horizontal), juce::Range<int> (10, unbounded)) << "content plus padding";
    }

    // A section's own hidden or collapsed state counts first, and a visible section takes over the
    // state of its parent. Collapsed reduces limits and bounds to zero size, whereas hidden keeps
    // the space and the arrangement.
    TEST (SectionTest, CollapsedSectionsTakeNoSpaceAndTheNearestVisibilityWins)
    {
        Section root ("root");
        auto* parent = root.addSection ("parent")->setSize (10, 10);
        auto* child = parent->addSection ("child");

        parent->setVisibility (collapsed);
        child->setVisibility (hidden);
        // The child's own hidden state wins over the collapsed parent because it is nearer.
        EXPECT_EQ (child->getEffectiveVisibility(), hidden);
        EXPECT_EQ (parent->getSizeLimits().getSizeBounds (true), juce::Rectangle<int>());
        // A collapsed section keeps the position it is given and drops only the width and height.
        parent->setBounds ({ 4, 5, 60, 70 });
        EXPECT_EQ (parent->getBounds(), juce::Rectangle<int> (4, 5, 0, 0));

        child->setVisibility (visible);
        EXPECT_EQ (child->getEffectiveVisibility(), collapsed);
        parent->setVisibility (hidden);
        EXPECT_EQ (child->getEffectiveVisibility(), hidden);
        EXPECT_FALSE (child->isVisible());
        // The bounds are taken as given: the parent's 10 by 10 size does not hold them back, and
        // the child without limits fills the whole area.
        parent->setBounds ({ 4, 5, 60, 70 });
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (4, 5, 60, 70)) << "hidden still arranges";
    }

    // A leaf reports its plain size at the origin as content bounds, ignoring margin and padding,
    // while its preferred bounds keep the position. With children, the borders are wrapped around
    // the area the children occupy.
    TEST (SectionTest, ContentBoundsAddMarginAndPaddingOnlyWithChildren)
    {
        Section leaf ("leaf");
        leaf.setMargin (juce::BorderSize<int> (3))->setPadding (juce::BorderSize<int> (4));
        leaf.setBounds ({ 10, 10, 30, 20 });
        EXPECT_EQ (leaf.getContentBounds(), juce::Rectangle<int> (0, 0, 30, 20));
        EXPECT_EQ (leaf.getPreferredBounds(), juce::Rectangle<int> (10, 10, 30, 20));

        Section parent ("parent");
        parent.setMargin (juce::BorderSize<int> (1, 2, 3, 4))->setPadding (juce::BorderSize<int> (5));
        // Placing the child directly makes the sum easy to follow. The left edge is 0 - 2 - 5 = -7
        // and the top 0 - 1 - 5 = -6; the width is 30 + 2 + 4 + 10 = 46 and the height 20 + 1 + 3
        // + 10 = 34.
        parent.addSection ("child")->setBounds ({ 0, 0, 30, 20 });
        EXPECT_EQ (parent.getContentBounds(), juce::Rectangle<int> (-7, -6, 46, 34));

        // updateLayout without a component lays out at the natural size.
        Section natural ("natural");
        natural.addSection ("child")->setSize (30, 20);
        // Starting from zero size shows that updateLayout supplies the 30 by 20, while the
        // position 8, 9 is kept.
        natural.setBounds ({ 8, 9, 0, 0 });
        natural.updateLayout();
        EXPECT_EQ (natural.getBounds(), juce::Rectangle<int> (8, 9, 30, 20));
    }

    // The rest of a path is joined and stripped again, so an empty name between separators vanishes.
    TEST (SectionTest, PathsResolveByNameParentAndAnyDepth)
    {
        // Two sections are called Label, so the any-depth lookups below also show which one is
        // found first.
        Section root ("root");
        auto* main = root.addSection ("Main");
        auto* mainLabel = main->addSection ("Label");
        auto* items = main->addSection ("Items");
        auto* row = items->addSection ("Row");
        auto* side = root.addSection ("Side");
        auto* sideLabel = side->addSection ("Label");

        // The root's own name is not part of a path.
        EXPECT_EQ (root.getPath(), "");
        EXPECT_EQ (mainLabel->getPath(), "Main/Label");
        EXPECT_EQ (row->getPath(), "Main/Items/Row");

        struct Case
        {
            Section* from;
            const char* path;
            Section* expected;
        };
        // Five lookups in this test are meant to fail, and each reports a message. The capture is
        // set up before them, though the text is checked in another test.
        CapturedMessages messages;
        // Separators at either end are dropped, and an empty path gives the starting section. A
        // leading star searches at any depth and may match the start itself, as with Main looking
        // for Main. From the root, the star finds Main's Label before Side's. Names are case
        // sensitive, plain names match direct children only, and going above the root gives null.
        for (const auto& c : { Case { &root, "", &root }, Case { &root, "/", &root }, Case { main, "", main },
                               Case { &root, "Main/Label", mainLabel }, Case { &root, "/Main/Label/", mainLabel },
                               Case { &root, "Side/Label", sideLabel }, Case { main, "../Side", side },
                               Case { mainLabel, "../../Side/Label", sideLabel }, Case { &root, "*/Label", mainLabel },
                               Case { &root, "*/Row", row }, Case { &root, "*/Items/Row", row },
                               Case { side, "*/Label", sideLabel }, Case { main, "*/Main", main },
                               Case { &root, "main", nullptr }, Case { &root, "Main/Row", nullptr },
                               Case { &root, "..", nullptr }, Case { &root, "*/Nothing", nullptr },
                               Case { &root, "Main//Label", mainLabel } })
            EXPECT_EQ (c.from->findSection (c.path), c.expected) << c.from->getName() << ": " << c.path;

        // A first match by name is final even when a later sibling of the same name would resolve.
        auto* twin = root.addSection ("Main");
        twin->addSection ("Only");
        EXPECT_EQ (root.findSection ("Main/Only"), nullptr);
        // The star search is not tied to the first Main, so it reaches the child of the second
        // one.
        EXPECT_NE (root.findSection ("*/Only"), nullptr);
    }

    // The start is mentioned for Main but left out for the root. The successful lookup writes
    // nothing, so two lines remain from three calls.
    TEST (SectionTest, AFailedLookupWritesOneLineNamingTheStart)
    {
        Section root ("root");
        auto* main = root.addSection ("Main");

        CapturedMessages messages;
        EXPECT_EQ (main->findSection ("Nope"), nullptr);
        EXPECT_EQ (root.findSection ("a/b"), nullptr);
        EXPECT_NE (root.findSection ("Main"), nullptr);
        // An assertion that stops the test, because the lines are indexed right after it.
        ASSERT_EQ (messages.lines.size(), 2);
        EXPECT_EQ (messages.lines[0], "tavrin::Layout::Section: path 'Nope' could not be found, starting from 'Main'!");
        EXPECT_EQ (messages.lines[1], "tavrin::Layout::Section: path 'a/b' could not be found!");
    }

    // Callbacks run in the order they were added, and one of them may remove itself without the
    // later ones being skipped in that pass. The first pass gives 0, 1, 2 and the second 0, 2.
    TEST (SectionTest, LayoutCallbacksRunAfterEveryPassInKeyOrder)
    {
        Section section ("s");
        std::vector<int> calls;
        // The lambda captures this by reference, as its key is known only once addLayoutCallback
        // has returned.
        int second = -1;
        section.addLayoutCallback ([&] (Section& s) { calls.push_back (0); EXPECT_EQ (&s, &section); });
        second = section.addLayoutCallback ([&] (Section& s) {
            calls.push_back (1);
            s.removeLayoutCallback (second); // removing itself while running
        });
        section.addLayoutCallback ([&] (Section&) { calls.push_back (2); });

        section.setBounds ({ 0, 0, 10, 10 });
        // Changing the visibility runs no callbacks here, but the setBounds that follows does,
        // even though the section is now collapsed and the bounds passed are the same.
        section.setVisibility (collapsed);
        section.setBounds ({ 0, 0, 10, 10 });
        EXPECT_EQ (calls, (std::vector<int> { 0, 1, 2, 0, 2 }));
    }

    // Adopting an ancestor or itself would close a loop in the tree, so such calls change nothing.
    // The argument is returned even then, which means the result does not tell a caller whether
    // the adoption took place; getParent does.
    TEST (SectionTest, AdoptionIgnoresSelfAncestorsAndNull)
    {
        Section root ("root");
        auto* child = root.addSection ("child");
        auto* grandChild = child->addSection ("grandChild");
        EXPECT_EQ (grandChild->addChild (&root), &root);
        EXPECT_EQ (grandChild->addChild (child), child);
        EXPECT_EQ (child->addChild (child), child);
        EXPECT_EQ (child->addChild (nullptr), nullptr);
        EXPECT_EQ (root.getChildren().size(), 1);
        EXPECT_EQ (child->getParent(), &root);
        EXPECT_TRUE (grandChild->getChildren().isEmpty());

        // Adding to a laid-out parent lays it out again.
        root.setBounds ({ 0, 0, 100, 100 });
        // Two children without limits share the 100 by 100 area from top to bottom, so the new one
        // gets the lower 50. Removing it gives the full height back to the first.
        auto* late = root.addSection ("late");
        EXPECT_EQ (late->getBounds(), juce::Rectangle<int> (0, 50, 100, 50));
        root.removeChild (late);
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    }

    // A section has one parent at a time: adding it elsewhere takes it out of the old parent's
    // list and brings its own children along. Deleting a child also unlinks it from its parent, so
    // the parent's next layout does not reach it.
    TEST (SectionTest, DeletingAChildDirectlyOrAdoptingItElsewhereKeepsBothTreesConsistent)
    {
        Section first ("first");
        Section second ("second");
        auto* moving = first.addSection ("moving");
        moving->addSection ("inner");
        first.addSection ("staying");

        second.addChild (moving);
        EXPECT_EQ (moving->getParent(), &second);
        EXPECT_EQ (first.getChildren().size(), 1);
        EXPECT_EQ (first.getChildren()[0]->getName(), "staying");
        EXPECT_EQ (second.findSection ("moving/inner")->getPath(), "moving/inner");

        delete first.getChildren()[0];
        EXPECT_TRUE (first.getChildren().isEmpty());
        first.setBounds ({ 0, 0, 10, 10 }); // would touch the deleted child

        // A section that is not a child is left alone by removeChild.
        Section stranger ("stranger");
        // This section lives on the stack and has no parent, so removeChild must neither delete it
        // nor change it.
        first.removeChild (&stranger);
        EXPECT_EQ (stranger.getParent(), nullptr);
    }
} // namespace
} // namespace tavrin::Layout
