#pragma once

#include "Panel.h"

#include <memory>

namespace tavrin
{
// The toolkit's message dialog: a panel with a title, a message, optional content and a row of text
// buttons; it ends its modal state with the id of the clicked button. It paints and lays itself out
// through tvrLookAndFeel (the dialog type picks the look-and-feel's icon). Message thread only.
class Dialog : public Panel, public juce::Button::Listener
{
public:
    Dialog (const juce::String& titleText, const juce::String& messageText, int type, juce::Component* owner);
    ~Dialog() override;

    // The button's component id is the decimal text of the id.
    juce::TextButton* addButton (const juce::String& text, int id);
    // Shown above the buttons; the dialog owns it.
    void setContent (std::unique_ptr<juce::Component> newContent);
    juce::Component* getContent() const noexcept { return content.get(); }

    // Creates a dialog, adds an "OK" button (id 1) for types 0 and 2 and shows it modally on the message
    // thread; the dialog deletes itself when dismissed. False when the call could not run there.
    static bool show (const juce::String& titleText, const juce::String& messageText, int type, juce::Component* owner);

    // Ends the modal state with the result.
    void finish (int newResult);
    // -1 without buttons, else the smallest button id.
    int getDefaultButtonId() const;
    juce::Rectangle<int> getIdealBounds() const;
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    int getType() const noexcept { return type; }
    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    virtual const juce::TextLayout& getMessageLayout() const { return messageLayout; }
    void buttonClicked (juce::Button* button) override;

    static constexpr juce::uint32 titleColour = 0xFFF1F1F1, messageColour = 0xFFCDCDCD;

private:
    juce::Image getIcon() const;

    juce::AttributedString title;
    juce::AttributedString message;
    juce::TextLayout messageLayout;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Rectangle<int> textArea;
    int type;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dialog)
};
} // namespace tavrin
