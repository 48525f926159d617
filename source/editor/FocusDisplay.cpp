#include "FocusDisplay.h"

#include "Palette.h"

namespace
{
struct GridFrequency
{
    const char* text;
    double hertz;
};

const GridFrequency gridFrequencies[FrequencyGridLabels::numLabels] = { { "50", 50.0 },     { "100", 100.0 },   { "200", 200.0 },
                                                                        { "500", 500.0 },   { "1 k", 1000.0 },  { "2 k", 2000.0 },
                                                                        { "5 k", 5000.0 },  { "10 k", 10000.0 } };

// Fractions of the strip's width.
const float azimuthPositions[] = { 0.0f, 0.5f, 1.0f };
constexpr int azimuthLabelWidth = 20;
constexpr int frequencyLabelHeight = 10;
} // namespace

//==============================================================================
AzimuthGridLabels::AzimuthGridLabels()
{
    const char* const texts[] = { "L", "C", "R" };
    const juce::Justification justifications[] = { juce::Justification::centredLeft, juce::Justification::centred,
                                                   juce::Justification::centredRight };

    for (size_t i = 0; i < labels.size(); ++i)
    {
        labels[i]->setText (texts[i], juce::dontSendNotification);
        labels[i]->setJustificationType (justifications[i]);
        labels[i]->setColour (juce::Label::textColourId, Palette::gridLabel);
        addAndMakeVisible (*labels[i]);
    }
}

void AzimuthGridLabels::resized()
{
    const auto w = getWidth();

    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto x = juce::jlimit (0, juce::jmax (0, w - azimuthLabelWidth), juce::roundToInt ((float) w * azimuthPositions[i]) - azimuthLabelWidth / 2);
        labels[i]->setBounds (x, 0, juce::jmin (w, azimuthLabelWidth), getHeight());
    }
}

//==============================================================================
FrequencyGridLabels::FrequencyGridLabels (AnimatedFocusDisplay& displayToFollow, juce::Justification justification)
    : display (displayToFollow)
{
    for (size_t i = 0; i < labels.size(); ++i)
    {
        auto& label = labels[i];
        label.setText (gridFrequencies[i].text, juce::dontSendNotification);
        label.setFont (juce::Font (13.0f, juce::Font::plain));
        label.setMinimumHorizontalScale (1.0f);
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, Palette::gridLabel);
        addAndMakeVisible (label);
    }
}

void FrequencyGridLabels::resized()
{
    for (size_t i = 0; i < labels.size(); ++i)
    {
        const auto row = juce::roundToInt (display.frequencyToY (Frequency { gridFrequencies[i].hertz }));
        labels[i].setBounds (0, row - frequencyLabelHeight / 2, getWidth(), frequencyLabelHeight);
    }
}

//==============================================================================
FocusDisplay::FocusDisplay (EditorController& controller)
    : animatedDisplay (controller),
      leftFrequencyLabels (animatedDisplay, juce::Justification::centredRight),
      rightFrequencyLabels (animatedDisplay, juce::Justification::centredLeft)
{
    addAndMakeVisible (animatedDisplay);
    addAndMakeVisible (azimuthLabels);
    addAndMakeVisible (leftFrequencyLabels);
    addAndMakeVisible (rightFrequencyLabels);
}

void FocusDisplay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // First: the frequency columns follow the plane's mapping.
    animatedDisplay.setBounds (sideWidth, stripHeight, juce::jmax (0, w - 2 * sideWidth), juce::jmax (0, h - 2 * stripHeight));

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.items.add (juce::FlexItem (leftFrequencyLabels).withWidth ((float) sideWidth));
    row.items.add (juce::FlexItem().withFlex (1.0f));
    row.items.add (juce::FlexItem (rightFrequencyLabels).withWidth ((float) sideWidth));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (azimuthLabels).withHeight ((float) stripHeight).withMargin ({ 0.0f, (float) sideWidth, 0.0f, (float) sideWidth }));
    column.items.add (juce::FlexItem (row).withFlex (1.0f));
    column.items.add (juce::FlexItem().withHeight ((float) stripHeight).withMargin ({ 0.0f, (float) sideWidth, 0.0f, (float) sideWidth }));
    column.performLayout (juce::Rectangle<int> (0, 0, w, h));
}
