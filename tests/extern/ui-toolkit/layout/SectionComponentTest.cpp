/*
 * Checks how a tree of sections places, shows, stacks and owns the components attached to it.
 * Components of nested sections become direct children of the component held by the tree's root,
 * so their bounds share one coordinate space and their stacking is a matter of child indices. The
 * tests attach components before or after the root has its own, then resize the container or a
 * component to set off a layout pass. SafePointer watches turn null on deletion, which is how
 * ownership is observed.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/layout/BasicArranger.h"
#include "ui-toolkit/layout/Section.h"

namespace tavrin::Layout
{
namespace
{
    using SectionComponentTest = test::UiTest;

    using Watch = juce::Component::SafePointer<juce::Component>;

    TEST_F (SectionComponentTest, ComponentsJoinTheRootComponentAndFollowTheLayout)
    {
        juce::Component container;
        Section root ("root");
        auto* child = root.addSection ("child");
        auto* grandChild = child->addSection ("grandChild")->setHeight (30);
        // a and b are declared after root and so destroyed before it; the sections must cope with
        // a held component that goes first.
        juce::Component a, b;
        child->setComponent (&a);
        grandChild->setComponent (&b);
        EXPECT_EQ (a.getParentComponent(), nullptr) << "the root has no component yet";

        root.setComponent (&container);
        // Attaching the root's component late pulls in what the sections below already hold. b
        // becomes a sibling of a, not its child, although its section is nested.
        EXPECT_EQ (a.getParentComponent(), &container);
        EXPECT_EQ (b.getParentComponent(), &container);

        child->setMargin (juce::BorderSize<int> (5))->setFitToContent (false);
        container.setSize (100, 80); // the root listens to its component and lays out
        EXPECT_EQ (root.getBounds(), juce::Rectangle<int> (0, 0, 100, 80));
        // The margin of 5 on each side leaves 100 - 10 by 80 - 10 for a. grandChild starts at the
        // same corner, with the full width of 90 and its fixed height of 30.
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (5, 5, 90, 70));
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (5, 5, 90, 30)) << "bounds share the root component's space";

        // Resizing a section's own component lays its subtree out around it.
        a.setBounds (10, 10, 50, 50);
        // A section's bounds include its margin: 10 - 5 gives the corner at 5, and 50 + 5 + 5
        // gives the 60. Its child gets only the component's area.
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (5, 5, 60, 60));
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (10, 10, 50, 30));

        // Several passes, because a margin added or taken off again on each one would show as a
        // growing drift.
        for (int i = 0; i < 3; ++i)
            child->updateLayout();
        EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (10, 10, 50, 50)) << "updateLayout keeps the component's size";
    }

    TEST_F (SectionComponentTest, VisibilityReachesComponentsAtOnceAndOnReparenting)
    {
        juce::Component container;
        Section root ("root");
        root.setComponent (&container);
        auto* parent = root.addSection ("parent");
        auto* child = parent->addSection ("child");
        juce::Component p, c;
        parent->setComponent (&p);
        child->setComponent (&c);
        EXPECT_TRUE (p.isVisible());
        EXPECT_TRUE (c.isVisible());

        parent->setVisibility (hidden);
        // Hiding the parent hides c as well, although the state of c's own section has not
        // changed.
        EXPECT_FALSE (p.isVisible());
        EXPECT_FALSE (c.isVisible());
        parent->setVisibility (visible);
        EXPECT_TRUE (c.isVisible());

        child->setVisibility (collapsed);
        EXPECT_FALSE (c.isVisible());
        EXPECT_TRUE (p.isVisible());

        // A component added anew gets the section's effective visibility, not addAndMakeVisible's.
        container.removeChildComponent (&c);
        // Made visible first, so the false below can only come from setComponent. The section is
        // still collapsed from above.
        c.setVisible (true);
        child->setComponent (&c);
        EXPECT_EQ (c.getParentComponent(), &container);
        EXPECT_FALSE (c.isVisible());

        // A collapsed section's component keeps its old geometry.
        c.setBounds (1, 2, 3, 4);
        container.setSize (50, 50);
        // The section shrinks to zero width in this pass, but that size is not passed on to c.
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
        EXPECT_EQ (child->getBounds().getWidth(), 0);
    }

    TEST_F (SectionComponentTest, EachComponentSitsDirectlyBehindItsDescendants)
    {
        juce::Component container;
        Section root ("root");
        root.setComponent (&container);
        auto* panel = root.addSection ("panel");
        auto* label = panel->addSection ("label");
        auto* button = panel->addSection ("button");
        juce::Component other, panelBox, labelBox, buttonBox;
        container.addAndMakeVisible (other);
        label->setComponent (&labelBox);
        button->setComponent (&buttonBox);
        panel->setComponent (&panelBox); // added in front of everything, then moved back

        // A higher index is further in front. Once panelBox has been moved back, the order is
        // other, panelBox, labelBox, buttonBox.
        const auto index = [&container] (juce::Component& c) { return container.getIndexOfChildComponent (&c); };
        EXPECT_EQ (index (panelBox) + 1, index (labelBox));
        EXPECT_LT (index (labelBox), index (buttonBox));
        EXPECT_LT (index (other), index (panelBox)) << "unrelated siblings keep their place";
    }

    TEST_F (SectionComponentTest, ZOrderConsidersOnlySiblingsOfTheOwnComponent)
    {
        // A descendant's component held elsewhere sorts first by index but cannot be ordered against.
        // The tree's root has no component, so components stay where they were put.
        juce::Component host, elsewhere;
        Section outer ("outer");
        auto* tree = outer.addSection ("tree");
        auto* near = tree->addSection ("near");
        auto* far = tree->addSection ("far");
        juce::Component own, nearBox, farBox, filler;
        // farBox gets index 0 in elsewhere, while host holds filler, nearBox and own at 0, 1 and
        // 2. Comparing plain indices across parents would pick farBox as the one to go behind.
        elsewhere.addAndMakeVisible (farBox);
        host.addAndMakeVisible (filler);
        host.addAndMakeVisible (nearBox);
        host.addAndMakeVisible (own);
        far->setComponent (&farBox);
        near->setComponent (&nearBox);

        tree->setComponent (&own);
        EXPECT_EQ (farBox.getParentComponent(), &elsewhere);
        // own moves from 2 to 1, directly behind nearBox, with filler still at 0.
        EXPECT_EQ (host.getIndexOfChildComponent (&own) + 1, host.getIndexOfChildComponent (&nearBox));

        // The root's own component is the parent of its descendants' components: nothing to order.
        juce::Component window, container;
        window.addAndMakeVisible (container);
        juce::Component sibling;
        window.addAndMakeVisible (sibling);
        Section root ("root");
        juce::Component leaf;
        root.addSection ("leaf")->setComponent (&leaf);
        root.setComponent (&container);
        EXPECT_EQ (window.getIndexOfChildComponent (&container), 0);
        EXPECT_EQ (leaf.getParentComponent(), &container);
    }

    TEST_F (SectionComponentTest, OwnedComponentsAreDeletedOnceAndOthersOnlyDetached)
    {
        juce::Component container;
        Section root ("root");
        root.setComponent (&container);
        auto* owner = root.addSection ("owner");
        auto* borrower = root.addSection ("borrower");
        Watch owned (new juce::Component());
        juce::Component borrowed;
        owner->setComponent (owned.getComponent(), true);
        borrower->setComponent (&borrowed);

        // Setting the component it already holds keeps it alive, with the new flag.
        owner->setComponent (owned.getComponent(), true);
        // A replacement that deleted the old component without comparing the two would destroy the
        // very object it is about to hold.
        ASSERT_NE (owned.getComponent(), nullptr);
        EXPECT_TRUE (owner->isComponentOwned());
        EXPECT_EQ (owned->getParentComponent(), &container);

        root.removeChild (borrower);
        EXPECT_EQ (borrowed.getParentComponent(), nullptr);
        root.removeChild (owner);
        EXPECT_EQ (owned.getComponent(), nullptr);
        EXPECT_EQ (container.getNumChildComponents(), 0);
    }

    TEST_F (SectionComponentTest, ReplacingReleasingAndOutsideDeletion)
    {
        juce::Component container;
        Section root ("root");
        root.setComponent (&container);
        auto* section = root.addSection ("section");

        Watch first (new juce::Component());
        section->setComponent (first.getComponent(), true);
        Watch second (new juce::Component());
        section->setComponent (second.getComponent(), true);
        EXPECT_EQ (first.getComponent(), nullptr) << "the owned predecessor is deleted";

        auto* released = section->releaseComponent();
        // Releasing hands the component back together with its ownership, so from here on the
        // caller has to delete it.
        ASSERT_EQ (released, second.getComponent());
        EXPECT_EQ (released->getParentComponent(), nullptr);
        EXPECT_FALSE (section->isComponentOwned());
        EXPECT_EQ (section->releaseComponent(), nullptr);
        released->setBounds (0, 0, 33, 33); // no longer listened to
        EXPECT_NE (section->getBounds().getWidth(), 33);
        delete released;

        auto* outside = new juce::Component();
        section->setComponent (outside, true);
        // The section owns this component, yet it is deleted from outside. A pointer kept in the
        // section would be deleted a second time.
        delete outside;
        EXPECT_EQ (section->getComponent(), nullptr);
        EXPECT_FALSE (section->isComponentOwned());
        container.setSize (20, 20); // a pass without the component
        EXPECT_EQ (section->getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    }

    TEST_F (SectionComponentTest, SectionsDeletedOrMovedTakeTheirComponentsAlong)
    {
        juce::Component firstContainer, secondContainer;
        Section first ("first"), second ("second");
        first.setComponent (&firstContainer);
        second.setComponent (&secondContainer);

        auto* moving = first.addSection ("moving");
        juce::Component movingBox, innerBox;
        moving->setComponent (&movingBox);
        moving->addSection ("inner")->setComponent (&innerBox);
        // The section is not removed from first beforehand: addChild has to take it out of the old
        // tree, and both components change container with it.
        second.addChild (moving);
        EXPECT_EQ (movingBox.getParentComponent(), &secondContainer);
        EXPECT_EQ (innerBox.getParentComponent(), &secondContainer);
        EXPECT_EQ (firstContainer.getNumChildComponents(), 0);

        Watch owned (new juce::Component());
        auto* doomed = first.addSection ("doomed");
        doomed->setComponent (owned.getComponent(), true);
        // Deleting a section directly must also take it out of its parent's list, or the pass
        // started by the resize below would visit a dead section.
        delete doomed;
        EXPECT_EQ (owned.getComponent(), nullptr);
        EXPECT_TRUE (first.getChildren().isEmpty());
        firstContainer.setSize (10, 10);
    }
} // namespace
} // namespace tavrin::Layout
