/*
 * Shows a combo box's items in a popup where the user can pick, add or delete one. A single mode,
 * choosing, adding or deleting, decides what clicks on rows and buttons do, and the start and
 * finish methods switch it. updateItems builds the rows from the box inside a scrolling container.
 * When the menu closes itself it goes through dismiss, whose result is the row index to select or
 * -1, and the box's modal callback takes over from there. Edits go straight to the box, followed
 * by listener calls that may destroy the menu.
 */
#include "ui-toolkit/EditablePopupMenu.h"

namespace tavrin
{
namespace
{
    juce::Colour comboBoxColour (const juce::ComboBox& box, int colourId)
    {
        return box.findColour (colourId); // the box's own, else its look-and-feel's
    }
} // namespace

//==============================================================================
EditablePopupMenu::ItemComponent::ItemLabel::ItemLabel (EditablePopupMenu& m, int i, bool d)
    : menu (m), index (i), deletable (d)
{
}

void EditablePopupMenu::ItemComponent::ItemLabel::paint (juce::Graphics& g)
{
    auto& box = menu.getComboBox();
    const auto text = box.getItemText (index);
    const auto selected = index == box.getSelectedItemIndex();
    auto font = box.getLookAndFeel().getComboBoxFont (box).withHeight (14.0f);
    if (selected)
        font = font.boldened();

    // The row, not the label, is what the mouse is over: the delete button is part of it.
    const auto* row = getParentComponent() != nullptr ? getParentComponent()->getParentComponent() : nullptr;
    const auto hovered = row != nullptr ? row->isMouseOver (true) : isMouseOver (true);
    const auto bounds = getLocalBounds();

    // A protected row takes the other branch, where it gets no hover effect since the mode isn't
    // choosing.
    if (menu.getMode() == deleting && deletable)
    {
        // The colour is optional: when neither the box nor its look-and-feel defines it, red is
        // used.
        const auto hasDeleteColour = box.isColourSpecified (deleteHighlightTextColourId)
                                     || box.getLookAndFeel().isColourSpecified (deleteHighlightTextColourId);
        const auto deleteColour = hasDeleteColour ? comboBoxColour (box, deleteHighlightTextColourId) : juce::Colours::red;
        g.setColour (hovered ? deleteColour : comboBoxColour (box, juce::PopupMenu::textColourId));

        if (hovered)
        {
            // The underline is centred and no wider than the label, because longer text is cut
            // short: a text 40 wide in a label of 100 is underlined from 30 to 70.
            const auto textWidth = juce::jmin (font.getStringWidthFloat (text), (float) bounds.getWidth());
            const auto y = (float) bounds.getCentreY() + font.getHeight() * 0.5f;
            g.fillRect (juce::Rectangle<float> ((float) bounds.getCentreX() - textWidth * 0.5f, y, textWidth, 1.0f));
        }
    }
    else
    {
        if (menu.getMode() == choosing && hovered)
            g.fillAll (comboBoxColour (box, juce::PopupMenu::highlightedBackgroundColourId));

        g.setColour (comboBoxColour (box, selected ? juce::PopupMenu::highlightedTextColourId : juce::PopupMenu::textColourId));
    }

    g.setFont (font);
    g.drawText (text, bounds, juce::Justification::centred, true);
}

void EditablePopupMenu::ItemComponent::ItemLabel::mouseUp (const juce::MouseEvent&)
{
    // Clicks on the text count only while choosing; in the other modes they must not close the
    // menu.
    if (menu.getMode() == choosing)
        menu.dismiss (index);
}

//==============================================================================
EditablePopupMenu::ItemComponent::ItemComponent (EditablePopupMenu& m, int i, bool d)
    : label (m, i, d), menu (m), index (i), deletable (d)
{
    section.setComponent (&inner, false);
    // The button starts collapsed, so the label has the whole row until setDeleteButtonsVisibility
    // shows it.
    section.applyMarkup ("Main arrange=horizontal { Label, DeleteButton size=[16 16] justification=centred "
                         "visibility=collapsed }",
                         {});

    if (auto* s = section.findSection ("*/Label"))
        s->setComponent (&label, false);
    if (auto* s = section.findSection ("*/DeleteButton"))
        s->setComponent (&deleteButton, false);

    deleteButton.addListener (this);
    installDrawableHook (deleteButton, &EditableComboBox::LookAndFeelMethods::drawItemDeleteButton);
    addAndMakeVisible (inner);
}

EditablePopupMenu::ItemComponent::~ItemComponent()
{
    deleteButton.removeListener (this);
    // The sections let go of the label and the button before these members are destroyed.
    section.removeAllChildren();
    section.setComponent (nullptr, false);
}

void EditablePopupMenu::ItemComponent::resized()
{
    inner.setBounds (getLocalBounds());
}

void EditablePopupMenu::ItemComponent::buttonClicked (juce::Button*)
{
    if (menu.getMode() == deleting)
        menu.deleteItem (index);
}

//==============================================================================
EditablePopupMenu::EditablePopupMenu (EditableComboBox& box, std::shared_ptr<EditableComboBox::ListenerList> listenerList)
    : comboBox (box), listeners (std::move (listenerList))
{
    setName ("menu");
    rootSection.setComponent (&frame, false);
    rootSection.applyMarkup ("Items margin=[3 1 2 1], Actions height=buttonHeight arrange=horizontal { Add, Delete }",
                             { { "buttonHeight", std::to_string (buttonHeight) } });

    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    if (auto* s = rootSection.findSection ("*/Items"))
        s->setComponent (&viewport, false);
    // The container is a member, so the viewport must not own it; the destructor unhooks it first.
    viewport.setViewedComponent (&itemsContainer, false);
    itemsSection.setComponent (&itemsContainer, false);

    // These buttons flip their own toggle state on a click, so code that leaves a mode by another
    // route has to reset it.
    addButton.setClickingTogglesState (true);
    deleteButton.setClickingTogglesState (true);
    if (auto* s = rootSection.findSection ("*/Add"))
        s->setComponent (&addButton, false);
    if (auto* s = rootSection.findSection ("*/Delete"))
        s->setComponent (&deleteButton, false);

    editor.addListener (this);
    addButton.addListener (this);
    deleteButton.addListener (this);
    addAndMakeVisible (frame);
    updateItems();
    installDrawableHook (addButton, &EditableComboBox::LookAndFeelMethods::drawAddButton);
    installDrawableHook (deleteButton, &EditableComboBox::LookAndFeelMethods::drawDeleteButton);

    juce::Desktop::getInstance().addGlobalMouseListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

EditablePopupMenu::~EditablePopupMenu()
{
    // The desktop outlives the menu, so its listener lists must not keep a pointer to it.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeListener (this);
    addButton.removeListener (this);
    deleteButton.removeListener (this);

    viewport.setViewedComponent (nullptr, false);
    itemsSection.removeAllChildren(); // deletes the rows
    itemsSection.setComponent (nullptr, false);
    rootSection.removeAllChildren();
    rootSection.setComponent (nullptr, false);
}

int EditablePopupMenu::getRowHeight() const
{
    int idealWidth = 0, idealHeight = 0;
    // Asks about an empty, non-separator item with the box's height less 2 as the standard height.
    // The look-and-feel decides, so the result may differ from the editor row's height in
    // getNewItemHeight.
    comboBox.getLookAndFeel().getIdealPopupMenuItemSize ({}, false, comboBox.getHeight() - 2, idealWidth, idealHeight);
    return idealHeight;
}

int EditablePopupMenu::getNewItemHeight() const
{
    return comboBox.getHeight() - 2;
}

int EditablePopupMenu::getExtraHeight()
{
    auto margin = juce::BorderSize<int>();
    if (auto* s = rootSection.findSection ("*/Items"))
        margin = s->getMargin();
    return buttonHeight + margin.getTopAndBottom();
}

int EditablePopupMenu::getNumRows() const
{
    int rows = 0;
    for (auto* child : itemsSection.getChildren())
        if (dynamic_cast<ItemComponent*> (child->getComponent()) != nullptr)
            ++rows;
    return rows;
}

EditablePopupMenu::ItemComponent* EditablePopupMenu::getRow (int index)
{
    // Sections are found by the names updateItems gives them, Item0 for the first row.
    if (auto* s = itemsSection.findSection ("*/Item" + juce::String (index)))
        return dynamic_cast<ItemComponent*> (s->getComponent());
    return nullptr;
}

void EditablePopupMenu::setItemsContainerHeight (int height)
{
    // The rows are as wide as the visible part of the list, which loses the scroll bar's width once the
    // rows are taller than the list.
    itemsContainer.setBounds (0, 0, itemsContainer.getWidth(), height);
    // The width is read only now, after the new height has let the viewport show or hide its
    // scroll bar: a list 200 wide with a bar of 8 gives rows of 192.
    itemsContainer.setBounds (0, 0, viewport.getMaximumVisibleWidth(), height);
}

void EditablePopupMenu::updateItems()
{
    const auto rowHeight = getRowHeight();
    setItemsContainerHeight ((comboBox.getHeight() - 2) * comboBox.getNumItems());
    // Deletes the old rows too, as each section owns its row through the true passed below.
    itemsSection.removeAllChildren();

    for (int i = 0; i < comboBox.getNumItems(); ++i) // the box counts items with a non-zero id only
    {
        auto* section = itemsSection.addSection ("Item" + juce::String (i));
        section->setHeight (rowHeight);
        auto* row = new ItemComponent (*this, i, ! comboBox.getProtectedIndices().contains (i));
        section->setComponent (row, true);
    }

    itemsSection.updateLayout();
}

void EditablePopupMenu::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuBackground (g, getWidth(), getHeight());
}

void EditablePopupMenu::resized()
{
    viewport.setBounds ({});
    frame.setBounds (0, 0, getWidth(), getHeight());
    rootSection.updateLayout(); // places the viewport again when the frame kept its size
    setItemsContainerHeight (comboBox.getNumItems() * getRowHeight());

    const auto selected = comboBox.getSelectedItemIndex();
    if (selected < 0)
        return;

    if (auto* s = itemsSection.findSection ("*/Item" + juce::String (selected)))
    {
        if (auto* row = s->getComponent())
        {
            const juce::Point<int> below (row->getX(), row->getBottom());
            if (! viewport.getViewArea().contains (below))
                viewport.setViewPosition (below);
        }
    }
}

bool EditablePopupMenu::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        dismiss (-1);
        return true;
    }

    // Reported as handled, so these keys go no further, though the menu itself does nothing with
    // them.
    return key == juce::KeyPress::returnKey || key == juce::KeyPress::upKey || key == juce::KeyPress::downKey;
}

void EditablePopupMenu::inputAttemptWhenModal()
{
    // A click on the box itself would otherwise open the popup again in the same event.
    if (comboBox.isMouseOver (true))
        postCommandMessage (dismissCommand);
    else
        dismiss (-1);
}

void EditablePopupMenu::handleCommandMessage (int commandId)
{
    // Runs from the message queue, after the event that asked for it has finished.
    if (commandId == dismissCommand)
        dismiss (-1);
}

void EditablePopupMenu::globalFocusChanged (juce::Component* focused)
{
    // A null component, meaning that nothing has the focus, closes the menu too. Focus changes
    // before the menu is on the desktop are ignored.
    if (focused != this && ! isParentOf (focused) && isOnDesktop())
        postCommandMessage (dismissCommand);
}

void EditablePopupMenu::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
    {
        switch (mode)
        {
            case choosing: startAdding(); break;
            // A second press on Add confirms typed text and cancels when the field is empty.
            case adding: finishAdding (editor.getText().isNotEmpty()); break;
            case deleting:
                // Cancelling first brings the mode back to choosing and releases the Delete
                // button, so that only one mode is active.
                deleteItem (-1);
                startAdding();
                break;
        }
    }
    else if (button == &deleteButton)
    {
        switch (mode)
        {
            case choosing: startDeleting(); break;
            case adding:
                finishAdding (false);
                startDeleting();
                break;
            case deleting: deleteItem (-1); break;
        }
    }
}

void EditablePopupMenu::textEditorReturnKeyPressed (juce::TextEditor&)
{
    finishAdding (true);
}

void EditablePopupMenu::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    dismiss (-1);
}

void EditablePopupMenu::dismiss (int result)
{
    // JUCE delivers the result later from its message loop, so the row or button whose handler led
    // here still exists when this call returns.
    exitModalState (result);
}

void EditablePopupMenu::startAdding()
{
    if (mode == adding)
        return;

    const auto height = getNewItemHeight();
    auto* section = itemsSection.addSection ("NewItem");
    section->setHeight (height);
    if (auto* s = itemsSection.findSection ("*/NewItem"))
        s->setComponent (&editor, false);

    setItemsContainerHeight (itemsContainer.getHeight() + height);
    editor.grabKeyboardFocus();
    // Scrolls to the end, which needs the enlarged height: 122 of content in a view of 100 gives
    // 22, and a list that fits gives 0.
    viewport.setViewPosition (0, juce::jmax (0, itemsContainer.getHeight() - viewport.getMaximumVisibleHeight()));
    mode = adding;
}

void EditablePopupMenu::finishAdding (bool commit)
{
    if (mode != adding)
        return;

    addButton.setToggleState (false, juce::dontSendNotification);

    if (commit)
    {
        const auto text = editor.getText();
        // Reached by the return key only, since the Add button commits nothing but non-empty text.
        // The mode stays adding and the editor stays open.
        if (text.isEmpty())
            return;

        // With three items the new one gets id 4 and index 3. This relies on ids running from 1
        // without gaps, the numbering deleteItem also restores.
        comboBox.addItem (text, comboBox.getNumItems() + 1);
        const auto newIndex = comboBox.getNumItems() - 1;

        // A listener may delete the box, and with it this menu: keep the list alive for the call and
        // touch nothing afterwards when the menu is gone.
        const juce::Component::SafePointer<EditablePopupMenu> self (this);
        if (const auto list = listeners)
            list->call ([&] (EditableComboBox::Listener& l) { l.itemAdded (comboBox, text); });
        if (self == nullptr)
            return;

        mode = choosing;
        dismiss (newIndex);
        return;
    }

    editor.clear();
    if (auto* s = itemsSection.findSection ("*/NewItem"))
    {
        s->setComponent (nullptr, false);
        itemsSection.removeChild (s);
    }
    // Takes back the height startAdding added, so both have to use getNewItemHeight.
    setItemsContainerHeight (juce::jmax (0, itemsContainer.getHeight() - getNewItemHeight()));
    mode = choosing;
}

void EditablePopupMenu::setDeleteButtonsVisibility()
{
    for (auto* child : itemsSection.getChildren())
    {
        if (auto* row = dynamic_cast<ItemComponent*> (child->getComponent()))
        {
            if (auto* s = row->getSection().findSection ("*/DeleteButton"))
                s->setVisibility (row->isDeletable() && mode == deleting ? Layout::visible : Layout::collapsed);
            // The label's width depends on whether the button takes up room, so each row is laid
            // out again.
            row->getSection().updateLayout();
        }
    }
}

void EditablePopupMenu::startDeleting()
{
    if (mode == deleting)
        return;

    // Set before the call, which reads the mode to choose between visible and collapsed.
    mode = deleting;
    setDeleteButtonsVisibility();
}

void EditablePopupMenu::deleteItem (int index)
{
    if (mode != deleting)
        return;

    deleteButton.setToggleState (false, juce::dontSendNotification);

    if (index < 0)
    {
        mode = choosing;
        setDeleteButtonsVisibility();
        return;
    }

    // Read before the box is cleared, which also drops its selection.
    const auto selected = comboBox.getSelectedItemIndex();
    juce::StringArray texts;
    for (int i = 0; i < comboBox.getNumItems(); ++i)
        texts.add (comboBox.getItemText (i));

    // The box is emptied and refilled without the deleted text, and ids run from 1 again: removing
    // index 1 from A, B, C leaves A with id 1 and C with id 2.
    comboBox.clear (juce::sendNotificationAsync);
    texts.remove (index);
    for (int i = 0; i < texts.size(); ++i)
        comboBox.addItem (texts[i], i + 1);

    const juce::Component::SafePointer<EditablePopupMenu> self (this);
    // Listeners get the index the item had before its removal.
    if (const auto list = listeners)
        list->call ([&] (EditableComboBox::Listener& l) { l.itemDeleted (comboBox, index); });
    if (self == nullptr)
        return;

    // The selection follows its item: with 3 selected, deleting 1 gives 2, deleting 3 gives -1,
    // and deleting 5 leaves 3.
    dismiss (selected == index ? -1 : (index < selected ? selected - 1 : selected));
}
} // namespace tavrin
