/*
 * Gives a combo box a popup of its own and lets look-and-feel methods draw the buttons in it.
 * showPopup posts a message; openPopup then tells the listeners, builds the menu below the box and
 * makes it modal; popupFinished destroys the menu and applies the chosen row. A listener may
 * delete the box during its call, so safe pointers guard what follows. ButtonDrawableAdapter poses
 * as a drawable and passes a button's painting on to a hook in the current look-and-feel.
 */
#include "ui-toolkit/EditableComboBox.h"

#include "ui-toolkit/EditablePopupMenu.h"

namespace tavrin
{
// Opens the popup on the message thread later. It holds only a safe pointer: a box deleted before the
// delivery is never touched.
class EditableComboBox::OpenPopupMessage : public juce::CallbackMessage
{
public:
    explicit OpenPopupMessage (EditableComboBox& box) : target (&box) {}

    void messageCallback() override
    {
        if (auto* box = target.getComponent())
            box->openPopup();
    }

private:
    juce::Component::SafePointer<EditableComboBox> target;
};

EditableComboBox::EditableComboBox (const juce::String& componentName)
    : juce::ComboBox (componentName)
{
}

EditableComboBox::~EditableComboBox()
{
    // The menu refers back to this box, so it goes before the rest of the box does.
    popup.reset();
}

void EditableComboBox::addListener (Listener* listener)
{
    if (listeners == nullptr)
        listeners = std::make_shared<ListenerList>();
    listeners->add (listener);
}

void EditableComboBox::removeListener (Listener* listener)
{
    if (listeners != nullptr)
        listeners->remove (listener);
}

void EditableComboBox::showPopup()
{
    if (popup != nullptr)
        return;

    (new OpenPopupMessage (*this))->post();
}

void EditableComboBox::openPopup()
{
    if (popup != nullptr) // a second message posted before the first one opened it
        return;

    if (const auto list = listeners) // kept alive while a listener deletes the box
    {
        const SafePointer<EditableComboBox> self (this);
        list->call ([this] (Listener& l) { l.popupWillOpen (*this); });
        if (self == nullptr || popup != nullptr)
            return;
    }

    popup = std::make_unique<EditablePopupMenu> (*this, listeners);
    auto& lookAndFeel = getLookAndFeel();
    popup->setAlwaysOnTop (true);
    popup->setLookAndFeel (&lookAndFeel);
    popup->setOpaque (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).isOpaque());

    // A set maximum counts the box as well: 200 with a box 24 high leaves 176. Otherwise 4 rows of
    // 20 with 27 extra need 80 + 27 + 5 = 112.
    const auto height = maximumPopupHeight >= 0
                            ? maximumPopupHeight - getHeight()
                            : getNumItems() * popup->getRowHeight() + popup->getExtraHeight() + 5;
    const auto screen = getScreenBounds();
    popup->setBounds (screen.getX(), screen.getBottom(), getWidth(), juce::jmax (0, height));
    popup->addToDesktop (lookAndFeel.getMenuWindowFlags() | juce::ComponentPeer::windowIsTemporary);
    popup->setVisible (true);

    // The callback gets the row index, or a negative number for no choice. The menu is deleted in
    // popupFinished, not by JUCE's modal manager.
    popup->enterModalState (false, juce::ModalCallbackFunction::create ([self = SafePointer<EditableComboBox> (this)] (int result) {
                                if (auto* box = self.getComponent())
                                    box->popupFinished (result);
                            }));
    popup->toFront (false);
    popup->toFront (true);
}

void EditableComboBox::popupFinished (int result)
{
    popup.reset();
    hidePopup();

    // The result is a row index, while the selection goes by id.
    if (result >= 0)
        setSelectedId (getItemId (result), juce::sendNotificationAsync);
}

//==============================================================================
ButtonDrawableAdapter::ButtonDrawableAdapter (juce::Button& b, Hook h)
    : button (b), hook (h)
{
}

ButtonDrawableAdapter::~ButtonDrawableAdapter() = default;

void ButtonDrawableAdapter::paint (juce::Graphics& g)
{
    // A look-and-feel without these methods is replaced by the adapter's defaults.
    auto* methods = dynamic_cast<EditableComboBox::LookAndFeelMethods*> (&getLookAndFeel());
    if (methods == nullptr)
        methods = &defaultMethods;

    if (const auto* buttonHook = std::get_if<ButtonHook> (&hook))
        (methods->**buttonHook) (g, button);
    else if (const auto* componentHook = std::get_if<ComponentHook> (&hook))
        (methods->**componentHook) (g, button);
}

std::unique_ptr<juce::Drawable> ButtonDrawableAdapter::createCopy() const
{
    // The copy draws for the same button, which must outlive it.
    return std::make_unique<ButtonDrawableAdapter> (button, hook);
}

juce::Path ButtonDrawableAdapter::getOutlineAsPath() const
{
    return {};
}

juce::Rectangle<float> ButtonDrawableAdapter::getDrawableBounds() const
{
    // A button without a size yet still reports a one-by-one area, so the drawable's bounds are
    // never empty.
    if (button.getWidth() > 0 && button.getHeight() > 0)
        return { 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight() };
    return { 0.0f, 0.0f, 1.0f, 1.0f };
}

void installDrawableHook (juce::DrawableButton& button, ButtonDrawableAdapter::Hook hook)
{
    const ButtonDrawableAdapter adapter (button, hook);
    // The states given no image fall back to the normal one.
    button.setImages (&adapter, nullptr, nullptr, &adapter, nullptr, nullptr, nullptr, &adapter); // copies them
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
}
} // namespace tavrin
