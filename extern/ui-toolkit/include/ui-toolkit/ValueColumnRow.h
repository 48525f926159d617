#pragma once

#include "JuceHeaders.h"

namespace tavrin
{
// A row of two children: the right one gets a column as wide as the widest of a list of texts (plus a
// margin) or a fixed width, the left one the rest. The children stay with the caller and must outlive
// the row (or be removed first).
class ValueColumnRow : public juce::Component
{
public:
    ValueColumnRow (juce::Component* left, juce::Component* right, const juce::StringArray& texts = {},
                    int fixedColumnWidth = 0);

    void setTexts (const juce::StringArray& texts);
    // Below 1: measured from the texts.
    void setFixedColumnWidth (int width);

    int getColumnWidth() const;

    void resized() override;

private:
    juce::Component* leftChild;
    juce::Component* rightChild;
    juce::StringArray texts;
    int fixedColumnWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueColumnRow)
};
} // namespace tavrin
