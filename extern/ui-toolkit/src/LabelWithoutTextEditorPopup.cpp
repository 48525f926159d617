/*
 * Provides a label whose inline text editor opens no popup menu, and a helper that strips a
 * label's border and applies a font and text colour when they are given.
 */
#include "ui-toolkit/LabelWithoutTextEditorPopup.h"

namespace tavrin
{
LabelWithoutTextEditorPopup::LabelWithoutTextEditorPopup (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
}

juce::TextEditor* LabelWithoutTextEditorPopup::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();

    if (editor != nullptr)
        editor->setPopupMenuEnabled (false);

    return editor;
}

void configureLabel (juce::Label& label, std::optional<juce::Font> font, std::optional<juce::Colour> textColour)
{
    // The label repaints itself only when its border changes.
    label.setBorderSize (juce::BorderSize<int> (0));
    // A minimum scale of 1 keeps long text at its normal width instead of squeezing it
    // horizontally.
    label.setMinimumHorizontalScale (1.0f);

    if (font.has_value())
        label.setFont (*font);

    if (textColour.has_value())
        label.setColour (juce::Label::textColourId, *textColour);
}
} // namespace tavrin
