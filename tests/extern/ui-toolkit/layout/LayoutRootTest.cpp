/*
 * Covers the link between a layout tree and the JUCE component hosting it, and the debug view that
 * draws and describes such a tree. The first group attaches a layout root to hosts, resizes, swaps
 * and deletes them, and replaces the background component, watching parents, bounds and ownership.
 * The second checks the debug view's texts and then its painted outlines, reading single pixels of
 * an image. Both run in the UI fixture, because components need JUCE's GUI side running.
 */
#include "UiTestHarness.h"

#include "ui-toolkit/ColoredBox.h"
#include "ui-toolkit/layout/LayoutDebugView.h"
#include "ui-toolkit/layout/LayoutMessages.h"
#include "ui-toolkit/layout/LayoutRoot.h"

namespace tavrin::Layout
{
namespace
{
    using LayoutRootTest = test::UiTest;
    using LayoutDebugViewTest = test::UiTest;

    TEST_F (LayoutRootTest, AttachingNamesTheLayoutComponentAndMovesItBetweenHosts)
    {
        // Declared before root, so both hosts outlive it when the test ends.
        juce::Component editor ("Editor"), other ("Other");
        LayoutRoot root;
        root.attachTo (&editor);
        EXPECT_EQ (root.getLayoutComponent().getName(), "Editor::LayoutComponent");
        EXPECT_EQ (root.getLayoutComponent().getParentComponent(), &editor);
        EXPECT_TRUE (root.getLayoutComponent().isVisible());

        root.attachTo (&other);
        EXPECT_EQ (editor.getNumChildComponents(), 0);
        EXPECT_EQ (root.getLayoutComponent().getParentComponent(), &other);
        EXPECT_EQ (root.getLayoutComponent().getName(), "Other::LayoutComponent");

        editor.setSize (10, 10); // no longer listened to
        // Empty because the new host has no size; a result of 10 x 10 would mean the old host is
        // still followed.
        EXPECT_EQ (root.getLayoutComponent().getBounds(), juce::Rectangle<int>());

        root.attachTo (nullptr);
        EXPECT_EQ (other.getNumChildComponents(), 0);
        EXPECT_EQ (root.getHost(), nullptr);
    }

    TEST_F (LayoutRootTest, TheLayoutComponentFollowsHostResizesOnlyAndLaysTheTreeOut)
    {
        juce::Component host ("Host");
        host.setBounds (50, 60, 10, 10);
        // Passing true gives the content root a component, as checked below; the deleted-host test
        // passes false and finds none.
        LayoutRoot root (&host, true);
        host.setSize (400, 300);
        EXPECT_EQ (root.getLayoutComponent().getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        // The layout component's bounds are relative to the host, so moving the host must not
        // change them.
        host.setTopLeftPosition (5, 5);
        EXPECT_EQ (root.getLayoutComponent().getBounds(), juce::Rectangle<int> (0, 0, 400, 300));

        auto* contentRoot = root.getContentRoot();
        ASSERT_NE (contentRoot, nullptr);
        EXPECT_EQ (contentRoot->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        ASSERT_NE (contentRoot->getComponent(), nullptr);
        EXPECT_EQ (contentRoot->getComponent()->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        EXPECT_EQ (contentRoot->findSection ("Content")->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));

        // Takes the component out of the host by hand first, so the detach that follows has to
        // cope with a component that has no parent.
        host.removeChildComponent (&root.getLayoutComponent());
        root.attachTo (nullptr);
    }

    TEST_F (LayoutRootTest, ResetContentLeavesOneChildAndTheDefaultBackground)
    {
        LayoutRoot root;
        auto* contentRoot = root.getContentRoot();
        ASSERT_NE (contentRoot, nullptr);
        // Adds a nested pair, since addSection returns the new section; the reset has to remove
        // both levels. The content root itself must survive it, as the pointer taken above is used
        // again afterwards.
        contentRoot->addSection ("old")->addSection ("older");

        root.resetContent();
        ASSERT_EQ (contentRoot->getChildren().size(), 1);
        EXPECT_EQ (contentRoot->getChildren()[0]->getName(), "Content");
        EXPECT_FALSE (contentRoot->isFittingToContent (horizontal));
        EXPECT_FALSE (contentRoot->isFittingToContent (vertical));

        auto* box = dynamic_cast<ColoredBox*> (contentRoot->getComponent());
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (contentRoot->isComponentOwned());
        // An alpha of 178 out of 255 is a black of about 70 percent opacity.
        EXPECT_EQ (box->findColour (ColoredBox::colourId), juce::Colours::black.withAlpha ((juce::uint8) 178));
        EXPECT_EQ (box->getParentComponent(), &root.getLayoutComponent());
    }

    TEST_F (LayoutRootTest, BackgroundColourReplacesTheOwnedBoxOrRemovesIt)
    {
        LayoutRoot root;
        auto* contentRoot = root.getContentRoot();
        root.setBackgroundColour (juce::Colours::red);
        // A SafePointer turns null when its component is deleted, which lets the test see the
        // deletion without touching freed memory.
        juce::Component::SafePointer<juce::Component> first (contentRoot->getComponent());
        ASSERT_NE (first.getComponent(), nullptr);

        root.setBackgroundColour (juce::Colours::blue);
        EXPECT_EQ (first.getComponent(), nullptr) << "the previous owned box is deleted";
        juce::Component::SafePointer<juce::Component> second (contentRoot->getComponent());
        ASSERT_NE (second.getComponent(), nullptr);
        EXPECT_EQ (second->findColour (ColoredBox::colourId), juce::Colours::blue);

        // A fully transparent colour means no box at all, rather than an invisible one.
        root.setBackgroundColour (juce::Colours::transparentBlack);
        EXPECT_EQ (contentRoot->getComponent(), nullptr);
        EXPECT_EQ (second.getComponent(), nullptr);

        // A component the content root does not own is only released.
        juce::Component mine;
        // This component lives on the stack, so the content root must detach it without deleting
        // it when the green box takes its place.
        contentRoot->setComponent (&mine);
        root.setBackgroundColour (juce::Colours::green);
        EXPECT_EQ (mine.getParentComponent(), nullptr);
    }

    TEST_F (LayoutRootTest, AMissingContentRootIsReportedAndTolerated)
    {
        juce::StringArray lines;
        const auto previous = setMessageHandler ([&lines] (const juce::String& m) { lines.add (m); });
        LayoutRoot root;
        // Deletes the section behind the layout root's back; the calls that follow must find it
        // missing rather than use a stale pointer.
        delete root.getContentRoot();
        EXPECT_EQ (root.getContentRoot(), nullptr);
        root.resetContent();
        root.setBackgroundColour (juce::Colours::red);
        // Restored before the assertion below, which can leave the test early: the handler refers
        // to the local lines and must not stay installed beyond them.
        setMessageHandler (previous);
        ASSERT_FALSE (lines.isEmpty());
        EXPECT_EQ (lines[0], "tavrin::Layout::Section: path 'contentRoot' could not be found!");
    }

    TEST_F (LayoutRootTest, ADeletedHostIsNoHostAndDestructionDetaches)
    {
        auto host = std::make_unique<juce::Component>();
        LayoutRoot root (host.get(), false);
        EXPECT_EQ (root.getContentRoot()->getComponent(), nullptr);
        // The host goes while still attached, so the layout root has to notice this itself, and
        // the later detach must not reach for the deleted component.
        host.reset();
        EXPECT_EQ (root.getHost(), nullptr);
        root.attachTo (nullptr);

        juce::Component editor;
        {
            // The inner scope ends the layout root before its host, and the host must then have no
            // child left.
            LayoutRoot scoped (&editor, true);
            EXPECT_EQ (editor.getNumChildComponents(), 1);
        }
        EXPECT_EQ (editor.getNumChildComponents(), 0);
    }

    TEST_F (LayoutDebugViewTest, LabelsShowPathBoundsAndLimitsWithTildeForNoMaximum)
    {
        EXPECT_EQ (LayoutDebugView::formatRectangle ({ 1, 2, 3, 4 }), "1, 2, 3, 4");
        // The unbounded value is written as a tilde, so an open maximum stands out from a real
        // size.
        EXPECT_EQ (LayoutDebugView::formatRectangle ({ 0, 0, unbounded, unbounded }), "0, 0, ~, ~");

        Section root ("root");
        auto* main = root.addSection ("Main");
        auto* label = main->addSection ("Label")->setSize (40, 30);
        root.setBounds ({ 0, 0, 200, 100 }); // Main fits its content: 40 x 30, centred across
        // Main shrinks to its label and is centred in 200 pixels: (200 - 40) / 2 = 80. The path
        // leaves out the root's name, and the label's x of 80 shows that bounds are not relative
        // to its parent.
        EXPECT_EQ (LayoutDebugView::describeSection (*label).toStdString(), "Main/Label\n80, 0, 40, 30 | min 0, 0, 40, 30 | max 0, 0, 40, 30\n");
        // Only the limits open up here. No new layout runs, so the text below still shows the old
        // bounds of 80, 0, 40, 30.
        main->setFitToContent (false);
        EXPECT_EQ (LayoutDebugView::describeSection (*main).toStdString(), "Main\n80, 0, 40, 30 | min 0, 0, 0, 0 | max 0, 0, ~, ~\n");

        // The root itself is included and comes first, and the nested label comes last.
        const auto sections = LayoutDebugView::collectSections (root);
        ASSERT_EQ (sections.size(), 3);
        EXPECT_EQ (sections[0], &root);
        EXPECT_EQ (sections[2], label);
    }

    TEST_F (LayoutDebugViewTest, FollowsTheOverlaidComponentAndOutlinesVisibleSectionsWhenOn)
    {
        auto overlaid = std::make_unique<juce::Component>();
        overlaid->setSize (120, 80);
        Section root ("root");
        auto* shown = root.addSection ("shown");
        auto* gone = root.addSection ("gone");
        root.setBounds ({ 0, 0, 120, 80 });
        gone->setVisibility (hidden);

        LayoutDebugView view (root, overlaid.get());
        overlaid->addAndMakeVisible (view);
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 120, 80));
        overlaid->setSize (100, 60);
        // Called directly, so the test need not wait for the timer to fire.
        view.timerCallback();
        EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 100, 60));

        view.getToggleButton().setVisible (false); // keep the button out of the pixels
        auto transparentAt = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() == 0; };

        // Drawing is off until the toggle is on.
        EXPECT_TRUE (transparentAt (paintToImage (view, juce::Colours::transparentBlack), 60, 0));

        // No click is sent, so painting has to go by the button's state itself.
        view.getToggleButton().setToggleState (true, juce::dontSendNotification);
        const auto image = paintToImage (view, juce::Colours::transparentBlack);
        // Column 60 lies away from the sections' left and right edges, so only horizontal outlines
        // can colour these pixels.
        EXPECT_FALSE (transparentAt (image, 60, shown->getBounds().getY())) << "the shown section's top edge";
        EXPECT_FALSE (transparentAt (image, 60, gone->getBounds().getY() - 1)) << "the bottom edge of the shown one";
        EXPECT_TRUE (transparentAt (image, 60, gone->getBounds().getBottom() - 1 > 79 ? 79 : gone->getBounds().getBottom() - 1))
            << "the hidden section has no bottom edge of its own";

        // Unhooks the view before its parent is deleted. The timer keeps running at first; the
        // next callback finds the overlaid component gone and stops it.
        view.getParentComponent()->removeChildComponent (&view);
        overlaid.reset();
        EXPECT_TRUE (view.isTimerRunning());
        view.timerCallback();
        EXPECT_FALSE (view.isTimerRunning());
    }
} // namespace
} // namespace tavrin::Layout
