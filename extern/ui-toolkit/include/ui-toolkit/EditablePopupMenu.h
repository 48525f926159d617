#pragma once

#include "EditableComboBox.h"
#include "ui-toolkit/layout/Section.h"

namespace tavrin
{
// The drop-down list of an EditableComboBox: choose an item, add one through a text field at the end
// of the list, or delete items in delete mode. Runs modally: choosing, adding and deleting end the
// modal state with the index of the item to select (-1: keep the selection). Arranged by the layout
// engine: the frame holds the scrolled rows and a row of the Add and Delete buttons. Message thread only.
class EditablePopupMenu : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener,
                          public juce::FocusChangeListener
{
public:
    enum Mode : int
    {
        choosing = 0,
        adding = 1,
        deleting = 2
    };

    // Posted to itself to end the modal state with -1 after the current event.
    static constexpr int dismissCommand = 0xF7A8C6B;
    // Text colour of a deletable row under the mouse in delete mode.
    static constexpr int deleteHighlightTextColourId = 0xFEDCBA0;

    class ItemComponent : public juce::Component, public juce::Button::Listener
    {
    public:
        class ItemLabel : public juce::Component
        {
        public:
            ItemLabel (EditablePopupMenu& menu, int index, bool deletable);

            void paint (juce::Graphics& g) override;
            void mouseUp (const juce::MouseEvent&) override;
            void mouseEnter (const juce::MouseEvent&) override { repaint(); }
            void mouseExit (const juce::MouseEvent&) override { repaint(); }

        private:
            EditablePopupMenu& menu;
            int index;
            bool deletable;
        };

        ItemComponent (EditablePopupMenu& menu, int index, bool deletable);
        ~ItemComponent() override;

        int getIndex() const noexcept { return index; }
        bool isDeletable() const noexcept { return deletable; }
        juce::DrawableButton& getDeleteButton() noexcept { return deleteButton; }
        ItemLabel& getLabel() noexcept { return label; }
        Layout::Section& getSection() noexcept { return section; }

        void resized() override;
        void buttonClicked (juce::Button*) override;
        void mouseEnter (const juce::MouseEvent&) override { repaint(); }
        void mouseExit (const juce::MouseEvent&) override { repaint(); }

    private:
        juce::DrawableButton deleteButton { "delete", juce::DrawableButton::ImageStretched };
        Layout::Section section { "root" };
        juce::Component inner;
        ItemLabel label;
        EditablePopupMenu& menu;
        int index;
        bool deletable;
    };

    EditablePopupMenu (EditableComboBox& comboBox, std::shared_ptr<EditableComboBox::ListenerList> listeners);
    ~EditablePopupMenu() override;

    Mode getMode() const noexcept { return mode; }
    EditableComboBox& getComboBox() noexcept { return comboBox; }
    int getRowHeight() const;
    // Height beside the rows: the action row and the margins of the list.
    int getExtraHeight();
    int getNumRows() const;
    ItemComponent* getRow (int index);

    juce::DrawableButton& getAddButton() noexcept { return addButton; }
    juce::DrawableButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getItemsContainer() noexcept { return itemsContainer; }
    Layout::Section& getRootSection() noexcept { return rootSection; }
    Layout::Section& getItemsSection() noexcept { return itemsSection; }

    void updateItems();
    void startAdding();
    void finishAdding (bool commit);
    void startDeleting();
    void deleteItem (int index);
    // Ends the modal state with the result (when modal).
    void dismiss (int result);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;
    void handleCommandMessage (int commandId) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    static constexpr int buttonHeight = 21;

private:
    int getNewItemHeight() const;
    void setDeleteButtonsVisibility();
    void setItemsContainerHeight (int height);

    EditableComboBox& comboBox;
    std::shared_ptr<EditableComboBox::ListenerList> listeners;
    Layout::Section rootSection { "root" };
    juce::Component frame;
    Layout::Section itemsSection { "itemsRoot" };
    juce::Viewport viewport;
    juce::Component itemsContainer;
    juce::DrawableButton addButton { "add", juce::DrawableButton::ImageStretched };
    juce::DrawableButton deleteButton { "delete", juce::DrawableButton::ImageStretched };
    juce::TextEditor editor;
    Mode mode = choosing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditablePopupMenu)
};
} // namespace tavrin
