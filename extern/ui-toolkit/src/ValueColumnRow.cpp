#include "ui-toolkit/ValueColumnRow.h"

#include <cmath>

namespace tavrin
{
ValueColumnRow::ValueColumnRow (juce::Component* left, juce::Component* right, const juce::StringArray& textsToUse,
                                int fixedWidth)
    : leftChild (left), rightChild (right), texts (textsToUse), fixedColumnWidth (fixedWidth)
{
    for (auto* child : { leftChild, rightChild })
        if (child != nullptr)
            addAndMakeVisible (child);
}

void ValueColumnRow::setTexts (const juce::StringArray& newTexts)
{
    texts = newTexts;
    resized();
}

void ValueColumnRow::setFixedColumnWidth (int width)
{
    fixedColumnWidth = width;
    resized();
}

int ValueColumnRow::getColumnWidth() const
{
    if (fixedColumnWidth >= 1)
        return fixedColumnWidth;

    // The right child's font at the height it gets (the row's): a label's own, else the default.
    auto font = juce::Font();

    if (auto* label = dynamic_cast<juce::Label*> (rightChild))
        font = getLookAndFeel().getLabelFont (*label);

    font = font.withHeight ((float) getHeight());
    int widest = 0;

    for (const auto& text : texts)
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (text)));

    return 16 + widest;
}

void ValueColumnRow::resized()
{
    const auto column = getColumnWidth();
    const auto width = getWidth();
    const auto height = getHeight();
    const auto right = juce::jmin (width, column);

    if (leftChild != nullptr)
        leftChild->setBounds (0, 0, juce::jmax (width - column, 0), height);

    if (rightChild != nullptr)
        rightChild->setBounds (width - right, 0, right, height);
}
} // namespace tavrin
