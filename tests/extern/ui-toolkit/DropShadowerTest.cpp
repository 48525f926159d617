/*
 * Tests a component that paints a drop shadow for another component, its owner, and lives as a
 * sibling directly behind it. Several tests build a small parent with three children, attach a
 * shadower to the middle one, change the owner or the parent, and read the shadower's bounds,
 * visibility and child index. The others destroy shadower, owner and parent in different orders,
 * or paint the shadower to an image and compare alpha values at chosen pixels.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/DropShadower.h"

#include <memory>

namespace tavrin
{
namespace
{
    using DropShadowerTest = test::UiTest;

    // The owner starts between two siblings, so its first index is 1 or more. That matters to
    // checks of the form "index of the shadower plus one equals index of the owner": an absent
    // shadower has index -1, which plus one would match an owner at index 0.
    struct Scene
    {
        Scene()
        {
            parent.setBounds (0, 0, 200, 200);
            parent.addAndMakeVisible (before);
            parent.addAndMakeVisible (owner);
            parent.addAndMakeVisible (after);
            owner.setBounds (50, 60, 40, 30);
        }

        int indexOf (const juce::Component& c) const { return parent.getIndexOfChildComponent (&c); }

        juce::Component parent, before, owner, after;
    };

    TEST_F (DropShadowerTest, CoversTheOwnerMovedByTheOffsetAndGrownByTheRadiusDirectlyBehindIt)
    {
        // The expected rectangle follows from the owner's (50, 60, 40, 30). For radius 5 and
        // offset (2, 3), x is 50 + 2 - 5 = 47, y is 60 + 3 - 5 = 58, and each side gains twice the
        // radius, so 40 x 30 becomes 50 x 40.
        struct Case
        {
            int radius;
            juce::Point<int> offset;
            juce::Rectangle<int> expected;
        };

        for (const auto& c : { Case { 0, {}, { 50, 60, 40, 30 } }, Case { 5, { 2, 3 }, { 47, 58, 50, 40 } },
                               Case { 10, { -4, 0 }, { 36, 50, 60, 50 } } })
        {
            Scene scene;
            DropShadower shadower (scene.owner, juce::DropShadow (juce::Colours::black, c.radius, c.offset));
            EXPECT_EQ (shadower.getParentComponent(), &scene.parent);
            EXPECT_EQ (shadower.getBounds(), c.expected);
            EXPECT_EQ (scene.indexOf (shadower) + 1, scene.indexOf (scene.owner));
            EXPECT_TRUE (shadower.isVisible());
            bool clicks = true, childClicks = true;
            shadower.getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_FALSE (clicks) << "the shadow must not take clicks meant for the owner's neighbours";
        }
    }

    TEST_F (DropShadowerTest, FollowsMovesSizesVisibilityAndZOrder)
    {
        Scene scene;
        DropShadower shadower (scene.owner, juce::DropShadow (juce::Colours::black, 4, { 0, 2 }));

        scene.owner.setBounds (10, 20, 60, 50);
        // With offset (0, 2) and radius 4, x is 10 - 4 = 6, y is 20 + 2 - 4 = 18, and both sizes
        // grow by 8. Nothing here asks the shadower to update, so it must have noticed the change
        // itself.
        EXPECT_EQ (shadower.getBounds(), juce::Rectangle<int> (6, 18, 68, 58));

        scene.owner.setVisible (false);
        EXPECT_FALSE (shadower.isVisible());
        scene.owner.setVisible (true);
        EXPECT_TRUE (shadower.isVisible());

        scene.owner.toFront (false);
        EXPECT_EQ (scene.indexOf (shadower) + 1, scene.indexOf (scene.owner));
        scene.owner.toBack();
        EXPECT_EQ (scene.indexOf (shadower) + 1, scene.indexOf (scene.owner));

        juce::Component late;
        scene.parent.addAndMakeVisible (late, 0);
        EXPECT_EQ (scene.indexOf (shadower) + 1, scene.indexOf (scene.owner));
    }

    TEST_F (DropShadowerTest, ARotatedOwnerIsCoveredByItsBoundingBox)
    {
        Scene scene;
        scene.owner.setBounds (50, 50, 40, 20);
        scene.owner.setTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, 70.0f, 60.0f));
        DropShadower shadower (scene.owner, juce::DropShadow (juce::Colours::black, 3, {}));

        // A quarter turn about the centre: 20 wide and 40 high around (70, 60), as the framework's whole-pixel
        // container of the turned corners, which may take one pixel more on each side for rounding.
        const auto b = shadower.getBounds();
        // The turned owner spans (60, 40, 20, 40), and radius 3 without an offset makes that (57,
        // 37, 26, 46). The two checks bracket the result from inside and outside.
        const juce::Rectangle<int> exact (57, 37, 26, 46);
        EXPECT_TRUE (b.contains (exact)) << b.toString();
        EXPECT_TRUE (exact.expanded (1).contains (b)) << b.toString();
    }

    TEST_F (DropShadowerTest, MovesToTheOwnersNewParentAndLeavesWithIt)
    {
        Scene scene;
        DropShadower shadower (scene.owner, juce::DropShadow (juce::Colours::black, 2, {}));

        juce::Component other;
        juce::Component sibling;
        other.addAndMakeVisible (sibling);
        other.addAndMakeVisible (scene.owner);
        EXPECT_EQ (shadower.getParentComponent(), &other);
        EXPECT_EQ (scene.parent.getIndexOfChildComponent (&shadower), -1);
        EXPECT_EQ (other.getIndexOfChildComponent (&shadower) + 1, other.getIndexOfChildComponent (&scene.owner));

        // Changes in the old parent are no longer followed.
        juce::Component extra;
        scene.parent.addAndMakeVisible (extra);
        scene.parent.removeChildComponent (&extra);
        EXPECT_EQ (shadower.getParentComponent(), &other);

        // An owner without a parent leaves no shadow behind.
        other.removeChildComponent (&scene.owner);
        EXPECT_EQ (shadower.getParentComponent(), nullptr);
        other.addAndMakeVisible (scene.owner);
        EXPECT_EQ (shadower.getParentComponent(), &other);
    }

    TEST_F (DropShadowerTest, AnyOfTheThreeMayDieFirst)
    {
        {
            // The shadower first: the owner and the parent go on without a listener left in them.
            Scene scene;
            {
                DropShadower shadower (scene.owner, juce::DropShadow (juce::Colours::black, 2, {}));
            }
            // The owner and its two siblings are left, so the shadower has taken itself out. The
            // calls that follow raise the move, visibility, child and order notifications that a
            // listener left behind would receive.
            EXPECT_EQ (scene.parent.getNumChildComponents(), 3);
            scene.owner.setBounds (1, 2, 3, 4);
            scene.owner.setVisible (false);
            juce::Component extra;
            scene.parent.addAndMakeVisible (extra);
            scene.parent.removeChildComponent (&extra);
            scene.owner.toBack();
        }
        {
            // The owner first: the shadower paints nothing and ignores what follows.
            juce::Component parent;
            parent.setSize (100, 100);
            auto owner = std::make_unique<juce::Component>();
            parent.addAndMakeVisible (*owner);
            owner->setBounds (10, 10, 50, 50);
            DropShadower shadower (*owner, juce::DropShadow (juce::Colours::black, 4, {}));
            owner.reset();
            EXPECT_EQ (shadower.getOwner(), nullptr);
            juce::Component extra;
            parent.addAndMakeVisible (extra);
            const auto image = paintToImage (shadower);
            EXPECT_EQ (test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
            // Both are called with no owner left and must return without reaching for it; emptying
            // the parent then changes the child list once more.
            shadower.updateBounds();
            shadower.attachToOwnerParent();
            parent.removeAllChildren();
        }
        {
            // The parent first.
            juce::Component owner;
            // Destroying the parent only detaches the owner, because a parent does not delete
            // children it was given by reference. The shadower must lose its parent too, and cope
            // with a later move of the parentless owner.
            auto parent = std::make_unique<juce::Component>();
            parent->addAndMakeVisible (owner);
            DropShadower shadower (owner, juce::DropShadow (juce::Colours::black, 4, {}));
            parent.reset();
            EXPECT_EQ (shadower.getParentComponent(), nullptr);
            owner.setBounds (0, 0, 5, 5);
        }
    }

    TEST_F (DropShadowerTest, TwoShadowersOfOneOwnerShareThePlaceBehindIt)
    {
        Scene scene;
        DropShadower first (scene.owner, juce::DropShadow (juce::Colours::black, 2, {}));
        DropShadower second (scene.owner, juce::DropShadow (juce::Colours::black, 6, {}));
        juce::Component extra;
        scene.parent.addAndMakeVisible (extra);
        scene.owner.toFront (false);

        const auto owner = scene.indexOf (scene.owner);
        // Either order of the two is accepted. Among the six children the shadowers end at 3 and 4
        // and the owner at 5, so the larger index plus one and the smaller plus two both give 5.
        EXPECT_EQ (std::max (scene.indexOf (first), scene.indexOf (second)) + 1, owner);
        EXPECT_EQ (std::min (scene.indexOf (first), scene.indexOf (second)) + 2, owner);
    }

    TEST_F (DropShadowerTest, PaintsTheShadowOfTheRectangleOrOfTheShape)
    {
        Scene scene;
        scene.owner.setBounds (50, 50, 60, 60);
        DropShadower rectangle (scene.owner, juce::DropShadow (juce::Colours::black, 10, { 0, 5 }));

        // Shadower at (40, 45, 80, 80); the owner is at (10, 5) inside it.
        auto image = paintToImage (rectangle);
        // Captures the image variable by reference, so after the assignment further down the same
        // lambda reads the second shadower's picture.
        const auto alphaAt = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha(); };
        EXPECT_EQ (alphaAt (40, 40), 255) << "the middle";
        // The shadow's rectangle begins at y = 10, the owner's top at 5 plus the offset of 5. Row
        // 8 lies two pixels above that, inside the fading band, so its alpha must be between zero
        // and the value in the middle.
        EXPECT_GT (alphaAt (40, 8), 0) << "the top edge, moved down by the offset";
        EXPECT_LT (alphaAt (40, 8), alphaAt (40, 40));
        // The gradient fades to nothing at the shadower's edges.
        EXPECT_LT (alphaAt (40, 0), 5);
        EXPECT_LT (alphaAt (1, 40), 10);
        EXPECT_GT (alphaAt (5, 40), alphaAt (1, 40));
        EXPECT_LT (alphaAt (40, 79), 5);

        DropShadower circle (scene.owner, juce::DropShadow (juce::Colours::black, 4, {}), [] (juce::Component& c) {
            juce::Path p;
            p.addEllipse (c.getLocalBounds().toFloat());
            return p;
        });
        image = paintToImage (circle);
        // Shadower at (46, 46, 68, 68): the owner's centre at (34, 34), its corners at (4, 4) and (64, 64).
        EXPECT_EQ (alphaAt (34, 34), 255);
        // 11 pixels outside the circle, beyond the blur's reach of 8 (8 passes of a 3-pixel box).
        EXPECT_EQ (alphaAt (5, 5), 0) << "the owner's corner, outside the circle";
        EXPECT_EQ (alphaAt (63, 63), 0);
        // Column 8 is 26 pixels from the centre, inside the circle of radius 30. Row 3 in the next
        // check is 31 pixels away, just outside, where only the blur can give alpha.
        EXPECT_GT (alphaAt (8, 34), 0);
        EXPECT_GT (alphaAt (34, 3), 0) << "around the circle's top";
    }
} // namespace
} // namespace tavrin
