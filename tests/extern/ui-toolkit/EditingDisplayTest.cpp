#include "GestureTestEvents.h"
#include "UiTestHarness.h"

#include "ui-toolkit/Dialog.h"
#include "ui-toolkit/EditableComboBox.h"
#include "ui-toolkit/EditablePopupMenu.h"
#include "ui-toolkit/tvrLookAndFeel.h"

namespace tavrin
{
namespace
{
    // Modality and keyboard focus of the editable combo box's popup and of the dialog, on a real display.
    class EditingDisplayTest : public test::UiTest
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay())
                GTEST_SKIP() << "needs an X display (scripts/test.sh starts Xvfb)";
        }

        static Dialog* findDialogOnDesktop()
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* dialog = dynamic_cast<Dialog*> (desktop.getComponent (i)))
                    return dialog;
            return nullptr;
        }
    };

    // A window with one editable combo box of three items, "Two" selected, at a place of its own.
    struct ComboWindow : juce::Component
    {
        ComboWindow()
        {
            box.addItemList ({ "One", "Two", "Three" }, 1);
            box.setSelectedItemIndex (1, juce::dontSendNotification);
            addAndMakeVisible (box);
            box.setBounds (10, 10, 120, 24);
            setBounds (700, 700, 200, 60);
            addToDesktop (0);
            setVisible (true);
        }

        EditableComboBox box;
    };

    TEST_F (EditingDisplayTest, ComboBoxPopupOpensModallyBelowTheBoxAndSelectsWhatItEndsWith)
    {
        ComboWindow window;
        auto& box = window.box;
        ASSERT_TRUE (pumpUntil ([&] { return box.isShowing(); }));

        box.showPopup();
        EXPECT_EQ (box.getPopup(), nullptr) << "only posted";
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() != nullptr; }));
        auto* popup = box.getPopup();
        EXPECT_TRUE (popup->isOnDesktop());
        EXPECT_TRUE (popup->isCurrentlyModal());
        EXPECT_TRUE (popup->isAlwaysOnTop());
        const auto boxOnScreen = box.getScreenBounds();
        EXPECT_EQ (popup->getScreenBounds(),
                   juce::Rectangle<int> (boxOnScreen.getX(), boxOnScreen.getBottom(), 120, 3 * 22 + 26 + 5));

        box.showPopup();
        pumpMessages (50);
        EXPECT_EQ (box.getPopup(), popup) << "a second call changes nothing";

        // Escape keeps the selection.
        popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() == nullptr; }));
        EXPECT_EQ (box.getSelectedItemIndex(), 1);
        EXPECT_FALSE (box.isPopupActive());

        // Choosing a row selects it.
        box.setMaximumPopupHeight (100);
        box.showPopup();
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() != nullptr; }));
        EXPECT_EQ (box.getPopup()->getHeight(), 100 - 24) << "the maximum less the box's height";
        auto& label = box.getPopup()->getRow (2)->getLabel();
        label.mouseUp (test::makeMouseEvent (label, { 2, 2 }, 10, { 2, 2 }, 5));
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() == nullptr; }));
        EXPECT_EQ (box.getSelectedItemIndex(), 2);

        // Adding selects the new item; the field has the keyboard focus while adding.
        box.showPopup();
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() != nullptr; }));
        box.getPopup()->getAddButton().triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup()->getMode() == EditablePopupMenu::adding; }));
        EXPECT_TRUE (pumpUntil ([&] { return box.getPopup()->getEditor().hasKeyboardFocus (false); }));
        box.getPopup()->getEditor().setText ("Four");
        box.getPopup()->finishAdding (true);
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() == nullptr; }));
        EXPECT_EQ (box.getNumItems(), 4);
        EXPECT_TRUE (pumpUntil ([&] { return box.getSelectedItemIndex() == 3; }));
    }

    TEST_F (EditingDisplayTest, AClickOnTheBoxDismissesThePopupOnlyAfterTheCurrentEvent)
    {
        ComboWindow window;
        auto& box = window.box;
        ASSERT_TRUE (pumpUntil ([&] { return box.isShowing(); }));

        for (const auto overTheBox : { true, false })
        {
            box.showPopup();
            ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() != nullptr; }));
            auto* popup = box.getPopup();
            moveMouseTo (overTheBox ? box.getScreenBounds().getCentre() : juce::Point<int> (1000, 100));

            popup->inputAttemptWhenModal();
            EXPECT_EQ (popup->isCurrentlyModal(), overTheBox) << "over the box the dismissal is posted";
            ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() == nullptr; }));
            EXPECT_EQ (box.getSelectedItemIndex(), 1);
        }
    }

    TEST_F (EditingDisplayTest, FocusMovingOutsideThePopupDismissesIt)
    {
        ComboWindow window;
        juce::TextEditor elsewhere;
        window.addAndMakeVisible (elsewhere);
        elsewhere.setBounds (140, 10, 50, 24);
        auto& box = window.box;
        ASSERT_TRUE (pumpUntil ([&] { return box.isShowing(); }));

        box.showPopup();
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() != nullptr; }));
        auto* popup = box.getPopup();
        popup->getAddButton().triggerClick(); // the field inside the popup takes the focus: it stays open
        ASSERT_TRUE (pumpUntil ([&] { return popup->getEditor().hasKeyboardFocus (false); }));
        pumpMessages (50);
        EXPECT_EQ (box.getPopup(), popup);

        elsewhere.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() == nullptr; }));
        EXPECT_EQ (box.getSelectedItemIndex(), 1);
    }

    // The toolkit's look paints the popup's buttons in the colours set on the combo box while they are on,
    // and, while the popup hangs below the box, one pixel shorter with the outer bottom corner rounded.
    TEST_F (EditingDisplayTest, ToolkitLookPaintsThePopupButtonsInTheBoxColoursShapedByWhereThePopupOpened)
    {
        tvrLookAndFeel lf;
        lf.getDrawHelpers().getConfiguration().enabled.cornerRadius = 8.0f; // 6 on the buttons
        const juce::Colour addOn (0xFF20C040), deleteOn (0xFF806060);
        ComboWindow window;
        auto& box = window.box;
        box.setLookAndFeel (&lf);
        box.setColour (0x0FEDCBA1, addOn);
        box.setColour (0x0FEDCBA2, deleteOn);
        ASSERT_TRUE (pumpUntil ([&] { return box.isShowing(); }));
        moveMouseTo ({ 1000, 100 });

        box.showPopup();
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() != nullptr; }));
        auto* popup = box.getPopup();
        const auto boxOnScreen = box.getScreenBounds();
        ASSERT_EQ (popup->getScreenY(), boxOnScreen.getBottom());
        auto& add = popup->getAddButton();
        auto& del = popup->getDeleteButton();
        ASSERT_EQ (add.getBounds(), juce::Rectangle<int> (0, 76, 60, 21));
        ASSERT_EQ (del.getBounds(), juce::Rectangle<int> (60, 76, 60, 21));

        // Each button painted in place, in the popup, over nothing.
        juce::Image image;
        const auto pixel = [&] (int x, int y) { return image.getPixelAt (x, y); };
        const auto isColour = [] (juce::Colour actual, juce::Colour expected) { return test::coloursNear (actual, expected, 2); };
        const auto isEmpty = [] (juce::Colour actual) { return actual.getAlpha() == 0; };

        struct Case
        {
            const char* where;
            bool below;
        };
        for (const auto& c : { Case { "below the box", true }, Case { "above the box", false } })
        {
            SCOPED_TRACE (c.where);
            if (! c.below)
                popup->setTopLeftPosition (boxOnScreen.getX(), boxOnScreen.getY() - popup->getHeight());

            // Add on: the shape (3, 0, 56, 18 below, else 19), a black plus about its centre (31, 9).
            add.triggerClick();
            ASSERT_TRUE (pumpUntil ([&] { return popup->getMode() == EditablePopupMenu::adding; }));
            ASSERT_TRUE (add.getToggleState());
            image = paintToImage (add);
            EXPECT_TRUE (isColour (pixel (10, 5), addOn)) << "the box's colour, not black";
            EXPECT_TRUE (isColour (pixel (3, 0), addOn)) << "top-left square";
            EXPECT_TRUE (isColour (pixel (58, 17), addOn)) << "bottom-right square";
            EXPECT_TRUE (test::coloursNear (pixel (31, 4), juce::Colours::black, 40)) << "the plus's upright";
            EXPECT_TRUE (isEmpty (pixel (2, 5)));
            if (c.below)
            {
                EXPECT_TRUE (isEmpty (pixel (3, 17))) << "bottom-left rounded";
                EXPECT_TRUE (isEmpty (pixel (30, 18))) << "a pixel shorter";
            }
            else
            {
                EXPECT_TRUE (isColour (pixel (3, 17), addOn)) << "bottom-left square";
                EXPECT_TRUE (isColour (pixel (30, 18), addOn)) << "full height";
            }
            EXPECT_TRUE (isEmpty (pixel (30, 19)));

            // Delete on (it leaves the adding): the shape (1, 0, 56, 18 or 19), a white minus about (29, 9).
            del.triggerClick();
            ASSERT_TRUE (pumpUntil ([&] { return popup->getMode() == EditablePopupMenu::deleting; }));
            ASSERT_TRUE (del.getToggleState());
            ASSERT_FALSE (add.getToggleState());
            image = paintToImage (del);
            EXPECT_TRUE (isColour (pixel (50, 5), deleteOn));
            EXPECT_TRUE (isColour (pixel (1, 17), deleteOn)) << "bottom-left square";
            EXPECT_TRUE (test::coloursNear (pixel (25, 9), juce::Colours::white, 40)) << "the minus";
            EXPECT_TRUE (isColour (pixel (29, 4), deleteOn)) << "no upright on a minus";
            if (c.below)
            {
                EXPECT_TRUE (isEmpty (pixel (56, 17))) << "bottom-right rounded";
                EXPECT_TRUE (isEmpty (pixel (30, 18))) << "a pixel shorter";
            }
            else
            {
                EXPECT_TRUE (isColour (pixel (56, 18), deleteOn)) << "bottom-right square, full height";
            }
            image = paintToImage (add);
            EXPECT_FALSE (isColour (pixel (10, 5), addOn)) << "add is off again";

            // A deletable row under the pointer: its delete button (12 x 12 inside its 16 x 16) in the
            // delete colour with saturation 0.25 raised to 0.375: (128, 96, 96) becomes (128, 80, 80).
            auto& itemDelete = popup->getRow (1)->getDeleteButton();
            ASSERT_TRUE (itemDelete.isShowing());
            ASSERT_EQ (itemDelete.getWidth(), 16);
            moveMouseTo (itemDelete.getScreenBounds().getCentre());
            ASSERT_TRUE (pumpUntil ([&] { return itemDelete.getParentComponent()->isMouseOver (true); }));
            image = paintToImage (itemDelete);
            EXPECT_TRUE (isColour (pixel (4, 4), juce::Colour (128, 80, 80)));
            EXPECT_TRUE (test::coloursNear (pixel (5, 8), juce::Colours::white, 40)) << "the minus";
            EXPECT_TRUE (isEmpty (pixel (1, 8)));
            moveMouseTo ({ 1000, 100 });

            // Back to choosing for the next case.
            del.triggerClick();
            ASSERT_TRUE (pumpUntil ([&] { return popup->getMode() == EditablePopupMenu::choosing; }));
        }

        popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpUntil ([&] { return box.getPopup() == nullptr; }));
        box.setLookAndFeel (nullptr);
    }

    TEST_F (EditingDisplayTest, DialogShowAddsOkForTypesZeroAndTwoAndFocusesTheDefaultButton)
    {
        struct Case
        {
            int type;
            bool hasOk;
        };
        for (const auto& c : { Case { 0, true }, Case { 1, false }, Case { 2, true }, Case { 4, false } })
        {
            SCOPED_TRACE (c.type);
            ASSERT_TRUE (Dialog::show ("Title", "The message", c.type, nullptr));
            ASSERT_TRUE (pumpUntil ([&] { return findDialogOnDesktop() != nullptr; }));
            auto* dialog = findDialogOnDesktop();
            EXPECT_TRUE (dialog->isCurrentlyModal());
            ASSERT_EQ (dialog->getNumButtons(), c.hasOk ? 1 : 0);

            if (c.hasOk)
            {
                auto* ok = dialog->getButton (0);
                EXPECT_EQ (ok->getButtonText(), "OK");
                EXPECT_EQ (ok->getComponentID(), "1");
                EXPECT_TRUE (pumpUntil ([&] { return ok->hasKeyboardFocus (false); }, 1000));
                ok->triggerClick();
            }
            else
                dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

            // Deleted when dismissed.
            ASSERT_TRUE (pumpUntil ([&] { return findDialogOnDesktop() == nullptr; }));
        }
    }

    TEST_F (EditingDisplayTest, DialogTallerThanTheDisplayIsClampedToItsUserArea)
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        Dialog dialog ("Title", "", 3, nullptr);
        auto content = std::make_unique<juce::Component>();
        content->setSize (100, display->userArea.getHeight() * 2);
        dialog.setContent (std::move (content));
        dialog.setTopLeftPosition (display->userArea.getTopLeft() + juce::Point<int> (10, 10));
        dialog.setSize (300, 200);
        EXPECT_EQ (dialog.getHeight(), display->userArea.getHeight());

        dialog.setContent (nullptr);
        dialog.setSize (300, 201);
        EXPECT_LT (dialog.getHeight(), 100) << "otherwise just as tall as its texts";
    }
} // namespace
} // namespace tavrin
