/*
 * Tests a combo box whose popup menu lets the user add and delete items, and the drawable that
 * paints its buttons. The main fixture runs the menu modally off the desktop, sends it clicks and
 * keys in code, and pumps the message queue, because button clicks and modal results arrive as
 * messages. The outcome is read from the box's items, the listener log, the menu's mode and the
 * modal result. Other tests delete the menu or the box from inside a listener callback, or paint
 * buttons and labels and compare pixels.
 */
#include "GestureTestEvents.h"
#include "UiTestHarness.h"

#include "ui-toolkit/EditableComboBox.h"
#include "ui-toolkit/EditablePopupMenu.h"

#include <optional>
#include <vector>

namespace tavrin
{
namespace
{
    // Everything the box's listeners hear, as text.
    struct Recorder : EditableComboBox::Listener
    {
        // The log entry is written before the hook runs, because the hook may delete the menu or
        // the box. The recorder is a separate object and has to survive that, so that the test can
        // read its log.
        void popupWillOpen (EditableComboBox&) override { log.add ("open"); if (onOpen) onOpen(); }
        void itemAdded (juce::ComboBox&, const juce::String& text) override { log.add ("added " + text); if (onEdit) onEdit(); }
        void itemDeleted (juce::ComboBox&, int index) override { log.add ("deleted " + juce::String (index)); if (onEdit) onEdit(); }

        juce::StringArray log;
        std::function<void()> onOpen, onEdit;
    };

    juce::StringArray itemTexts (const juce::ComboBox& box)
    {
        // Text and id are joined, as in "Two=2", so that one comparison also shows the
        // renumbering: deleting "Two" leaves "Three=2".
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i) + "=" + juce::String (box.getItemId (i)));
        return texts;
    }

    // A box of three items ("Two" selected, "One" protected) and its menu running modally, off the desktop.
    class EditablePopupMenuTest : public test::UiTest
    {
    protected:
        // Ids start at 1 and are not the indices: "Two" has index 1 and id 2. The menu's result
        // and the listener's itemDeleted use the zero-based index.
        EditablePopupMenuTest()
        {
            box.setSize (120, 24);
            box.addItemList ({ "One", "Two", "Three" }, 1);
            box.setSelectedItemIndex (1, juce::dontSendNotification);
            box.setProtectedIndices ({ 0 });
            box.addListener (&recorder);
        }

        void openMenu()
        {
            menu = std::make_unique<EditablePopupMenu> (box, box.getListeners());
            // Three rows of 22, the extra height of 26 and 5 pixels to spare give 97. The spare
            // goes to the list, which becomes 66 + 5 = 71 high.
            menu->setSize (120, 3 * 22 + menu->getExtraHeight() + 5);
            // The first false leaves the keyboard focus alone. The last one keeps the modal
            // manager from deleting the menu on dismissal, so the fixture stays its owner and the
            // tests can still read its mode afterwards.
            menu->enterModalState (false, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }), false);
        }

        void click (juce::Button& button)
        {
            // triggerClick only posts a message, so the click takes effect while the queue is
            // pumped.
            button.triggerClick();
            pumpMessages (30);
        }

        void clickRow (int index)
        {
            auto& label = menu->getRow (index)->getLabel();
            label.mouseUp (test::makeMouseEvent (label, { 3, 3 }, 10, { 3, 3 }, 5));
            pumpMessages (30);
        }

        void pressInEditor (int keyCode)
        {
            menu->getEditor().keyPressed (juce::KeyPress (keyCode));
            pumpMessages (30);
        }

        EditableComboBox box;
        Recorder recorder;
        // Declared after the box, which it refers to, so it is destroyed first.
        std::unique_ptr<EditablePopupMenu> menu;
        // Empty while the menu is open; afterwards the resulting index, or -1 for none.
        std::optional<int> result;
    };

    TEST_F (EditablePopupMenuTest, FrameRowsAndActionButtonsAreLaidOutByTheirSections)
    {
        openMenu();
        EXPECT_EQ (menu->getName(), "menu");
        EXPECT_EQ (menu->getRowHeight(), 22) << "the box's height less 2";
        EXPECT_EQ (menu->getExtraHeight(), 21 + 3 + 2) << "the action row and the list's margins";
        EXPECT_EQ (menu->getNumRows(), 3);
        // Down the 97 pixels come a margin of 3, the list of 71, a margin of 2 and the action row
        // of 21. The two buttons share the width of 120, and the list is inset by 1 on each side.
        EXPECT_EQ (menu->getViewport().getBounds(), juce::Rectangle<int> (1, 3, 118, 71));
        EXPECT_EQ (menu->getAddButton().getBounds(), juce::Rectangle<int> (0, 76, 60, 21));
        EXPECT_EQ (menu->getDeleteButton().getBounds(), juce::Rectangle<int> (60, 76, 60, 21));
        for (int i = 0; i < 3; ++i)
        {
            auto* row = menu->getRow (i);
            ASSERT_NE (row, nullptr);
            EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 22 * i, 118, 22)) << i;
            EXPECT_EQ (row->getParentComponent(), &menu->getItemsContainer());
            EXPECT_EQ (row->isDeletable(), i != 0) << "protected indices";
            EXPECT_FALSE (row->getDeleteButton().isVisible()) << "collapsed outside delete mode";
        }
    }

    TEST_F (EditablePopupMenuTest, SelectedRowOutsideTheListIsScrolledTo)
    {
        box.clear (juce::dontSendNotification);
        for (int i = 0; i < 20; ++i)
            box.addItem ("Item " + juce::String (i), i + 1);
        box.setSelectedItemIndex (15, juce::dontSendNotification);
        openMenu(); // 71 pixels of list: three rows visible
        // The view starts at the bottom-left corner of the selected row.
        EXPECT_EQ (menu->getViewport().getViewPositionY(), 16 * 22);
        box.setSelectedItemIndex (1, juce::dontSendNotification);
        menu->getViewport().setViewPosition (0, 0);
        // The layout is what looks for the selected row, so it is run again by hand. The corner of
        // row 1 is at y = 2 * 22 = 44, inside the visible 0 to 71.
        menu->resized();
        EXPECT_EQ (menu->getViewport().getViewPositionY(), 0) << "a corner inside the visible area leaves the view";
    }

    enum class Action
    {
        add,        // the Add button
        remove,     // the Delete button
        type,       // "Four" into the new-item field
        returnKey,  // Return in the field
        escapeKey,  // Escape in the field
        menuEscape, // Escape on the menu
        chooseRow,  // a click on a row's label
        deleteRow   // a row's delete button
    };

    struct Step
    {
        Action action;
        int row = -1;
    };

    struct EditCase
    {
        const char* name;
        int selected;
        std::vector<Step> steps;
        juce::StringArray items; // text=id after the sequence
        juce::StringArray log;
        std::optional<int> result; // none: still open
        EditablePopupMenu::Mode mode;
    };

    class EditSequenceTest : public EditablePopupMenuTest, public ::testing::WithParamInterface<EditCase>
    {
    };

    // Defined before the table that copies it: within one source file, such globals are
    // initialised from top to bottom.
    const juce::StringArray threeItems { "One=1", "Two=2", "Three=3" };

    // A result is an index into the items as they stand at the end. An added item gives its own
    // index, 3 after three items. A deletion gives the new index of the selected item: with 2
    // selected, deleting 1 moves it to 1; with 1 selected, deleting 2 leaves 1; deleting the
    // selected item itself gives -1. On an empty field, Return stays in adding mode, while a
    // second Add leaves it. Steps that only switch modes keep the menu open.
    const EditCase editCases[] = {
        { "choose", 1, { { Action::chooseRow, 2 } }, threeItems, {}, 2, EditablePopupMenu::choosing },
        { "add by Return", 1, { { Action::add }, { Action::type }, { Action::returnKey } },
          { "One=1", "Two=2", "Three=3", "Four=4" }, { "added Four" }, 3, EditablePopupMenu::choosing },
        { "add by the Add button", 1, { { Action::add }, { Action::type }, { Action::add } },
          { "One=1", "Two=2", "Three=3", "Four=4" }, { "added Four" }, 3, EditablePopupMenu::choosing },
        { "Return on an empty field", 1, { { Action::add }, { Action::returnKey } }, threeItems, {}, std::nullopt, EditablePopupMenu::adding },
        { "Add again on an empty field cancels", 1, { { Action::add }, { Action::add } }, threeItems, {}, std::nullopt, EditablePopupMenu::choosing },
        { "Escape in the field", 1, { { Action::add }, { Action::type }, { Action::escapeKey } }, threeItems, {}, -1, EditablePopupMenu::adding },
        { "Escape on the menu", 1, { { Action::menuEscape } }, threeItems, {}, -1, EditablePopupMenu::choosing },
        { "delete the selected item", 1, { { Action::remove }, { Action::deleteRow, 1 } }, { "One=1", "Three=2" }, { "deleted 1" }, -1, EditablePopupMenu::deleting },
        { "delete above the selected item", 2, { { Action::remove }, { Action::deleteRow, 1 } }, { "One=1", "Three=2" }, { "deleted 1" }, 1, EditablePopupMenu::deleting },
        { "delete below the selected item", 1, { { Action::remove }, { Action::deleteRow, 2 } }, { "One=1", "Two=2" }, { "deleted 2" }, 1, EditablePopupMenu::deleting },
        { "delete with nothing selected", -1, { { Action::remove }, { Action::deleteRow, 2 } }, { "One=1", "Two=2" }, { "deleted 2" }, -1, EditablePopupMenu::deleting },
        { "Delete twice leaves delete mode", 1, { { Action::remove }, { Action::remove } }, threeItems, {}, std::nullopt, EditablePopupMenu::choosing },
        { "Add in delete mode starts adding", 1, { { Action::remove }, { Action::add } }, threeItems, {}, std::nullopt, EditablePopupMenu::adding },
        { "Delete while adding drops the text", 1, { { Action::add }, { Action::type }, { Action::remove } }, threeItems, {}, std::nullopt, EditablePopupMenu::deleting },
        { "a row click while adding chooses nothing", 1, { { Action::add }, { Action::chooseRow, 0 } }, threeItems, {}, std::nullopt, EditablePopupMenu::adding },
        { "a row click in delete mode chooses nothing", 1, { { Action::remove }, { Action::chooseRow, 0 } }, threeItems, {}, std::nullopt, EditablePopupMenu::deleting },
        { "a delete button outside delete mode does nothing", 1, { { Action::deleteRow, 2 } }, threeItems, {}, std::nullopt, EditablePopupMenu::choosing },
    };

    TEST_P (EditSequenceTest, GivesItsItemsCallbacksAndResult)
    {
        const auto& c = GetParam();
        box.setSelectedItemIndex (c.selected, juce::dontSendNotification);
        openMenu();

        for (const auto& step : c.steps)
        {
            switch (step.action)
            {
                case Action::add: click (menu->getAddButton()); break;
                case Action::remove: click (menu->getDeleteButton()); break;
                case Action::type: menu->getEditor().setText ("Four"); break;
                case Action::returnKey: pressInEditor (juce::KeyPress::returnKey); break;
                case Action::escapeKey: pressInEditor (juce::KeyPress::escapeKey); break;
                case Action::menuEscape:
                    EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
                    pumpMessages (30);
                    break;
                case Action::chooseRow: clickRow (step.row); break;
                // triggerClick does not ask whether the button is visible, so this step also
                // reaches the collapsed button outside delete mode, where the table expects no
                // change.
                case Action::deleteRow: click (menu->getRow (step.row)->getDeleteButton()); break;
            }
        }

        EXPECT_EQ (itemTexts (box), c.items);
        EXPECT_EQ (recorder.log, c.log);
        EXPECT_EQ (result, c.result);
        EXPECT_EQ (menu->getMode(), c.mode);
        EXPECT_FALSE (menu->getAddButton().getToggleState() && c.mode != EditablePopupMenu::adding);
        if (! c.result.has_value())
            EXPECT_EQ (menu->getItemsSection().findSection ("NewItem") != nullptr, c.mode == EditablePopupMenu::adding);
    }

    INSTANTIATE_TEST_SUITE_P (Sequences, EditSequenceTest, ::testing::ValuesIn (editCases),
                              [] (const auto& info) {
                                  // GoogleTest wants only letters, digits and underscores in these
                                  // names, so the spaces are dropped: "add by Return" becomes
                                  // "addbyReturn". Names have to be unique, so two rows must not
                                  // become equal this way.
                                  return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
                              });

    TEST_F (EditablePopupMenuTest, DeleteModeShowsTheDeleteButtonsOfDeletableRowsOnly)
    {
        openMenu();
        click (menu->getDeleteButton());
        ASSERT_EQ (menu->getMode(), EditablePopupMenu::deleting);
        EXPECT_TRUE (menu->getDeleteButton().getToggleState());
        for (int i = 0; i < 3; ++i)
        {
            auto& button = menu->getRow (i)->getDeleteButton();
            EXPECT_EQ (button.isVisible(), i != 0) << i;
            if (i != 0)
                EXPECT_EQ (button.getBounds().getWidth(), 16) << i;
        }

        click (menu->getDeleteButton());
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE (menu->getRow (i)->getDeleteButton().isVisible()) << i;
    }

    TEST_F (EditablePopupMenuTest, AddingShowsTheFieldBelowTheRowsAndCancellingRemovesIt)
    {
        openMenu();
        const auto height = menu->getItemsContainer().getHeight();
        click (menu->getAddButton());
        auto* section = menu->getItemsSection().findSection ("NewItem");
        ASSERT_NE (section, nullptr);
        // The field takes one more row of 22 at the end of the container; the three rows above it
        // put it at y = 66.
        EXPECT_EQ (menu->getItemsContainer().getHeight(), height + 22);
        EXPECT_EQ (menu->getEditor().getBounds(), juce::Rectangle<int> (0, 66, menu->getItemsContainer().getWidth(), 22));
        EXPECT_TRUE (menu->getAddButton().getToggleState());

        menu->getEditor().setText ("half");
        // Delete leaves adding mode on its way into delete mode: the section goes, the container
        // shrinks back and the typed text is dropped, so "half" cannot turn up in the next new
        // item.
        click (menu->getDeleteButton());
        EXPECT_EQ (menu->getItemsSection().findSection ("NewItem"), nullptr);
        EXPECT_EQ (menu->getItemsContainer().getHeight(), height);
        EXPECT_TRUE (menu->getEditor().isEmpty());
        EXPECT_FALSE (menu->getAddButton().getToggleState());
    }

    TEST_F (EditablePopupMenuTest, KeysOtherThanEscapeReturnAndTheCursorKeysPassThrough)
    {
        openMenu();
        // Return and the cursor keys are consumed, which true reports, yet none of them closes the
        // menu. The false for a letter lets the key travel on to other handlers.
        EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        EXPECT_TRUE (menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
        EXPECT_FALSE (menu->keyPressed (juce::KeyPress ('a')));
        pumpMessages (30);
        EXPECT_EQ (result, std::nullopt);

        menu->handleCommandMessage (1234);
        pumpMessages (30);
        EXPECT_EQ (result, std::nullopt) << "other command ids are ignored";
        menu->handleCommandMessage (EditablePopupMenu::dismissCommand);
        pumpMessages (30);
        EXPECT_EQ (result, -1);
    }

    // A listener may delete the box, and the menu with it, from inside its callback: the menu must not
    // touch itself, the box or the listener list afterwards.
    TEST_F (EditablePopupMenuTest, AListenerThatDeletesTheMenuInItsCallbackIsSurvived)
    {
        // Each way of editing runs once, with a new menu. The first round has already deleted
        // "Three", so the second adds to a box of two items.
        for (const auto deleting : { true, false })
        {
            openMenu();
            result.reset();
            recorder.log.clear();
            Recorder second; // called after the deletion: the list must still be there
            box.addListener (&second);
            // The menu is destroyed while it is still calling this listener. The box stays, being
            // a fixture member that the next round needs.
            recorder.onEdit = [this] { menu.reset(); };

            if (deleting)
            {
                click (menu->getDeleteButton());
                click (menu->getRow (2)->getDeleteButton());
            }
            else
            {
                click (menu->getAddButton());
                menu->getEditor().setText ("Five");
                pressInEditor (juce::KeyPress::returnKey);
            }

            EXPECT_EQ (menu, nullptr);
            EXPECT_EQ (second.log.size(), 1) << "every listener is told";
            EXPECT_NE (result, std::optional<int> (-1)) << "no result from a deleted menu";
            // The second recorder is a local of this round, so the box must forget it before the
            // scope ends.
            box.removeListener (&second);
            recorder.onEdit = nullptr;
        }
    }

    TEST_F (EditablePopupMenuTest, RowLabelsPaintTheSelectedItemInTheHighlightedTextColour)
    {
        const juce::Colour normal (0xFFFF0000), highlighted (0xFF00FF00);
        box.setColour (juce::PopupMenu::textColourId, normal);
        box.setColour (juce::PopupMenu::highlightedTextColourId, highlighted);
        openMenu();

        const auto near = [] (juce::Colour target) {
            // Returns a predicate that holds the target by value. Glyph edges are blended, so it
            // wants nearly opaque pixels within 60 of the target, and the check below asks for
            // more than 5 of them rather than an exact count.
            return [target] (juce::Colour c) { return c.getAlpha() > 200 && test::coloursNear (c, target, 60); };
        };
        for (int i = 0; i < 3; ++i)
        {
            const auto image = paintToImage (menu->getRow (i)->getLabel());
            const auto selected = i == 1;
            EXPECT_GT (test::countPixels (image, near (selected ? highlighted : normal)), 5) << i;
            EXPECT_EQ (test::countPixels (image, near (selected ? normal : highlighted)), 0) << i;
        }
    }

    //==============================================================================
    using EditableComboBoxTest = test::UiTest;

    // The fault mended: the posted opening held the box itself, so a box deleted before the delivery was
    // used after its deletion.
    TEST_F (EditableComboBoxTest, ABoxDeletedBeforeThePostedOpeningIsNeverTouched)
    {
        Recorder recorder;
        auto box = std::make_unique<EditableComboBox>();
        box->addItemList ({ "One", "Two" }, 1);
        box->addListener (&recorder);
        // Showing the popup only posts the opening. The requests are still waiting when the box
        // goes, and pumping the queue afterwards must reach neither the box nor the recorder.
        box->showPopup();
        box->showPopup();
        box.reset();
        pumpMessages (50);
        EXPECT_TRUE (recorder.log.isEmpty());
    }

    TEST_F (EditableComboBoxTest, AListenerThatDeletesTheBoxBeforeThePopupOpensStopsTheOpening)
    {
        Recorder recorder, second;
        auto box = std::make_unique<EditableComboBox>();
        box->addListener (&recorder);
        box->addListener (&second);
        // Captures the box variable by reference and destroys the box in the middle of its own
        // notification.
        recorder.onOpen = [&] { box.reset(); };
        box->showPopup();
        pumpMessages (50);
        EXPECT_EQ (box, nullptr);
        EXPECT_EQ (second.log, juce::StringArray ("open")) << "the list outlives the box for the call";
    }

    //==============================================================================
    // Paints one of the three hooks green, to see that a look-and-feel with the hooks replaces the defaults.
    struct HookLookAndFeel : test::TestLookAndFeel, EditableComboBox::LookAndFeelMethods
    {
        void drawAddButton (juce::Graphics& g, juce::Button&) override { g.fillAll (juce::Colours::green); }
    };

    TEST_F (EditableComboBoxTest, DrawnButtonsUseTheHooksOrTheirSolidDefaultsInEveryState)
    {
        using Methods = EditableComboBox::LookAndFeelMethods;
        struct Case
        {
            ButtonDrawableAdapter::Hook hook;
            juce::uint32 off, on;
        };
        const Case cases[] = { { &Methods::drawAddButton, 0xFF808080, 0xFF0000FF },
                               { &Methods::drawDeleteButton, 0xFF808080, 0xFFFF0000 },
                               { &Methods::drawItemDeleteButton, 0xFFFF0000, 0xFFFF0000 } };
        for (const auto& c : cases)
        {
            juce::DrawableButton button ("b", juce::DrawableButton::ImageStretched);
            button.setSize (20, 10);
            installDrawableHook (button, c.hook);
            // A transparent background leaves only the hook's painting in the pixels, in both
            // toggle states.
            EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundColourId), juce::Colours::transparentBlack);
            EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundOnColourId), juce::Colours::transparentBlack);

            for (const auto on : { false, true })
            {
                button.setToggleState (on, juce::dontSendNotification);
                for (const auto enabled : { true, false })
                {
                    // A DrawableButton without a disabled image of its own fades its normal one,
                    // so equal colours for both settings show that the hook's painting arrives
                    // unfaded.
                    button.setEnabled (enabled);
                    const auto image = paintToImage (button);
                    const auto expected = juce::Colour (on ? c.on : c.off);
                    EXPECT_EQ (image.getPixelAt (0, 0), expected) << on << enabled;
                    EXPECT_EQ (image.getPixelAt (19, 9), expected) << "the whole button";
                }
            }
        }

        HookLookAndFeel hooks;
        juce::DrawableButton button ("b", juce::DrawableButton::ImageStretched);
        button.setSize (20, 10);
        installDrawableHook (button, &Methods::drawAddButton);
        // Set after the hook was installed, so the choice between hook and default must not be
        // fixed at installation.
        button.setLookAndFeel (&hooks);
        EXPECT_EQ (paintToImage (button).getPixelAt (10, 5), juce::Colours::green);
        button.setLookAndFeel (nullptr);
    }

    TEST_F (EditableComboBoxTest, AdapterCopiesItselfAndSpansTheButton)
    {
        juce::TextButton button;
        ButtonDrawableAdapter adapter (button, &EditableComboBox::LookAndFeelMethods::drawDeleteButton);
        // Without a size the bounds are 1 by 1 instead of empty. They follow the button, so the
        // later setSize shows up without any call to the adapter.
        EXPECT_EQ (adapter.getDrawableBounds(), juce::Rectangle<float> (0, 0, 1, 1)) << "an empty button";
        button.setSize (30, 12);
        EXPECT_EQ (adapter.getDrawableBounds(), juce::Rectangle<float> (0, 0, 30, 12));
        EXPECT_TRUE (adapter.getOutlineAsPath().isEmpty());

        const auto copy = adapter.createCopy();
        // The copy is a new object that the caller owns; it must be the same kind of drawable and
        // tied to the same button.
        ASSERT_NE (dynamic_cast<ButtonDrawableAdapter*> (copy.get()), nullptr);
        EXPECT_EQ (copy->getDrawableBounds(), juce::Rectangle<float> (0, 0, 30, 12)) << "for the same button";
    }
} // namespace
} // namespace tavrin
