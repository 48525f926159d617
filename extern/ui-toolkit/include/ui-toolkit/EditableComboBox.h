#pragma once

#include "EditableComboBoxLookAndFeelMethods.h"

#include <memory>
#include <variant>

namespace tavrin
{
class EditablePopupMenu;

// A combo box whose popup is an EditablePopupMenu: besides choosing an item, the user adds items and
// deletes them. showPopup only posts the opening, so it returns at once; the popup runs modally and
// is deleted when its modal state ends. Message thread only.
class EditableComboBox : public juce::ComboBox
{
public:
    using LookAndFeelMethods = EditableComboBoxLookAndFeelMethods;

    // Told of the popup opening and of the items the user adds and deletes.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void popupWillOpen (EditableComboBox&) {}
        virtual void itemAdded (juce::ComboBox&, const juce::String& /*text*/) {}
        virtual void itemDeleted (juce::ComboBox&, int /*index*/) {}
    };

    using ListenerList = juce::ListenerList<Listener>;

    explicit EditableComboBox (const juce::String& componentName = {});
    ~EditableComboBox() override;

    using juce::ComboBox::addListener;
    using juce::ComboBox::removeListener;
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Negative: tall enough for every item.
    void setMaximumPopupHeight (int height) noexcept { maximumPopupHeight = height; }
    int getMaximumPopupHeight() const noexcept { return maximumPopupHeight; }

    // Items at these indices show no delete button.
    void setProtectedIndices (juce::Array<int> indices) { protectedIndices = std::move (indices); }
    const juce::Array<int>& getProtectedIndices() const noexcept { return protectedIndices; }

    EditablePopupMenu* getPopup() const noexcept { return popup.get(); }
    // Null until a listener was added.
    std::shared_ptr<ListenerList> getListeners() const noexcept { return listeners; }

    void showPopup() override;

private:
    class OpenPopupMessage;

    void openPopup();
    void popupFinished (int result);

    int maximumPopupHeight = -1;
    juce::Array<int> protectedIndices;
    std::shared_ptr<ListenerList> listeners; // shared with the popup, which reports item edits through it
    std::unique_ptr<EditablePopupMenu> popup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableComboBox)
};

// A drawable that routes a button's whole painting to one hook of the look-and-feel in effect where it
// is shown, or to the default paintings when that look-and-feel has no hooks. It never owns the button.
class ButtonDrawableAdapter : public juce::Drawable
{
public:
    using ButtonHook = void (EditableComboBox::LookAndFeelMethods::*) (juce::Graphics&, juce::Button&);
    using ComponentHook = void (EditableComboBox::LookAndFeelMethods::*) (juce::Graphics&, juce::Component&);
    using Hook = std::variant<ButtonHook, ComponentHook>;

    ButtonDrawableAdapter (juce::Button& button, Hook hook);
    ~ButtonDrawableAdapter() override;

    void paint (juce::Graphics& g) override;
    std::unique_ptr<juce::Drawable> createCopy() const override;
    juce::Path getOutlineAsPath() const override;
    juce::Rectangle<float> getDrawableBounds() const override;

private:
    juce::Button& button;
    EditableComboBox::LookAndFeelMethods defaultMethods;
    Hook hook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonDrawableAdapter)
};

// Makes the hook paint the button in every state, over a transparent background.
void installDrawableHook (juce::DrawableButton& button, ButtonDrawableAdapter::Hook hook);
} // namespace tavrin
