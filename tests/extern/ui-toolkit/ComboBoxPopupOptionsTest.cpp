#include "UiTestHarness.h"

#include "ui-toolkit/tvrLookAndFeel.h"

#include <memory>

namespace tavrin
{
namespace
{
    using ComboBoxPopupOptionsTest = test::UiTest;
    using Direction = juce::PopupMenu::Options::PopupDirection;

    // An editor-sized parent with one combo box in it; both off every display.
    struct Scene
    {
        explicit Scene (juce::Rectangle<int> boxBounds)
        {
            parent.setBounds (0, 0, 400, 300);
            parent.addAndMakeVisible (box);
            box.setBounds (boxBounds);
        }

        juce::PopupMenu::Options apply (std::optional<juce::Component*> layerParent)
        {
            return tvrLookAndFeel::applyCommonOptionsForComboBoxPopupMenu (box, label, juce::PopupMenu::Options(),
                                                                           layerParent);
        }

        juce::Component parent;
        juce::ComboBox box;
        juce::Label label;
    };

    TEST_F (ComboBoxPopupOptionsTest, TheLayerCoversTheLargerSideOfTheBoxGrownByTheMenuBorder)
    {
        // The test look-and-feel's menu border is 2 pixels; the parent is 400 x 300.
        struct Case
        {
            juce::Rectangle<int> box;
            juce::Rectangle<int> layer;
            Direction direction;
        };

        for (const auto& c : {
                 // by = below = 140: the part below the box.
                 Case { { 10, 140, 100, 20 }, { -2, 158, 404, 144 }, Direction::downwards },
                 // Near the top: below, down to the parent's bottom.
                 Case { { 10, 0, 100, 20 }, { -2, 18, 404, 284 }, Direction::downwards },
                 // Near the bottom: from the top down to the box's bottom edge, the box included.
                 Case { { 10, 270, 100, 20 }, { -2, -2, 404, 294 }, Direction::upwards },
                 // One pixel more room above than below.
                 Case { { 10, 141, 100, 20 }, { -2, -2, 404, 165 }, Direction::upwards },
                 // A box hanging out of the bottom: no room below, the height stays non-negative.
                 Case { { 10, 295, 100, 20 }, { -2, -2, 404, 319 }, Direction::upwards },
             })
        {
            Scene scene (c.box);
            const auto options = scene.apply (&scene.parent);
            auto* layer = options.getParentComponent();
            ASSERT_NE (layer, nullptr);
            EXPECT_EQ (layer->getParentComponent(), &scene.parent);
            EXPECT_EQ (layer->getBounds(), c.layer) << "box " << c.box.toString();
            EXPECT_EQ (options.getPreferredPopupDirection(), c.direction) << "box " << c.box.toString();
            EXPECT_TRUE (layer->isAlwaysOnTop());
            EXPECT_TRUE (layer->isVisible());
            bool clicks = true, childClicks = false;
            layer->getInterceptsMouseClicks (clicks, childClicks);
            EXPECT_FALSE (clicks);
            EXPECT_TRUE (childClicks) << "the menu inside the layer must take clicks";
            delete layer;
        }
    }

    TEST_F (ComboBoxPopupOptionsTest, WithoutAnEditorTheMenuOpensInTheTopLevelComponentWithoutALayer)
    {
        Scene scene ({ 10, 140, 100, 20 });

        for (const auto parent : { std::optional<juce::Component*>(), std::optional<juce::Component*> (nullptr) })
        {
            const auto options = scene.apply (parent);
            EXPECT_EQ (options.getParentComponent(), &scene.parent);
            EXPECT_EQ (scene.parent.getNumChildComponents(), 1) << "no layer without a parent";
            // Equal centres in screen coordinates (150 against 150) open downwards.
            EXPECT_EQ (options.getPreferredPopupDirection(), Direction::downwards);
        }
    }

    TEST_F (ComboBoxPopupOptionsTest, TheLayerDeletesItselfOneTurnAfterItsLastChildIsDeleted)
    {
        Scene scene ({ 10, 140, 100, 20 });
        juce::Component::SafePointer<juce::Component> layer (scene.apply (&scene.parent).getParentComponent());
        ASSERT_NE (layer, nullptr);

        auto menu = std::make_unique<juce::Component>();
        auto other = std::make_unique<juce::Component>();
        layer->addAndMakeVisible (*menu);
        layer->addAndMakeVisible (*other);

        menu.reset();
        pumpMessages();
        EXPECT_NE (layer, nullptr) << "one child is still there";

        other.reset();
        EXPECT_NE (layer, nullptr) << "deleted inside the child's deletion";
        ASSERT_TRUE (pumpUntil ([&] { return layer == nullptr; }));
    }

    TEST_F (ComboBoxPopupOptionsTest, ALayerWhoseMenuNeverArrivesIsDeletedAfterOneTurn)
    {
        Scene scene ({ 10, 140, 100, 20 });
        juce::Component::SafePointer<juce::Component> layer (scene.apply (&scene.parent).getParentComponent());
        ASSERT_NE (layer, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return layer == nullptr; })) << "the layer would cover the editor for ever";
        EXPECT_EQ (scene.parent.getNumChildComponents(), 1);
    }

    TEST_F (ComboBoxPopupOptionsTest, ALayerDeletedBeforeItsMenuLeavesNoListenerBehindInTheMenu)
    {
        // The editor deletes all its children while the menu is open: the menu outlives the layer, and
        // its own deletion must not call back into the dead layer (AddressSanitizer catches that).
        Scene scene ({ 10, 140, 100, 20 });
        auto* layer = scene.apply (&scene.parent).getParentComponent();
        ASSERT_NE (layer, nullptr);
        auto menu = std::make_unique<juce::Component>();
        layer->addAndMakeVisible (*menu);

        delete layer;
        EXPECT_EQ (menu->getParentComponent(), nullptr);
        menu.reset();
        pumpMessages();
    }

    TEST_F (ComboBoxPopupOptionsTest, ALayerWhoseParentDiesGoesWithIt)
    {
        juce::ComboBox box;
        juce::Label label;
        auto parent = std::make_unique<juce::Component>();
        parent->setBounds (0, 0, 400, 300);
        parent->addAndMakeVisible (box);
        box.setBounds (10, 10, 100, 20);
        juce::Component::SafePointer<juce::Component> layer (
            tvrLookAndFeel::applyCommonOptionsForComboBoxPopupMenu (box, label, {}, parent.get()).getParentComponent());
        juce::Component menu;
        layer->addAndMakeVisible (menu);

        parent.reset();
        ASSERT_TRUE (pumpUntil ([&] { return layer == nullptr; })) << "an orphaned layer would leak";
    }
} // namespace
} // namespace tavrin
