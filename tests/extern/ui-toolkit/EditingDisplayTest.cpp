#include "GestureTestEvents.h"
#include "UiTestHarness.h"

#include "ui-toolkit/Dialog.h"
#include "ui-toolkit/EditableComboBox.h"
#include "ui-toolkit/EditablePopupMenu.h"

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
