#pragma once

#include "JuceHeaders.h"

#include <optional>

namespace tavrin
{
// A label whose in-place editor has no context menu.
class LabelWithoutTextEditorPopup : public juce::Label
{
public:
    LabelWithoutTextEditorPopup (const juce::String& componentName = {}, const juce::String& labelText = {});

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelWithoutTextEditorPopup)
};

// No border, no horizontal squeezing of the text, and the font and text colour when given.
void configureLabel (juce::Label& label, std::optional<juce::Font> font = std::nullopt,
                     std::optional<juce::Colour> textColour = std::nullopt);
} // namespace tavrin
