#pragma once

#include "AnimatedFocusDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// "L", "C" and "R" above the plane, at its left edge, middle and right edge. Message thread.
class AzimuthGridLabels final : public juce::Component
{
public:
    AzimuthGridLabels();

    void resized() override;

    juce::Label& getLabel (size_t index) noexcept { return *labels[index]; }

private:
    juce::Label left, centre, right;
    std::array<juce::Label*, 3> labels { &left, &centre, &right };
};

// The eight grid frequencies, 50 Hz to 10 kHz, each centred on its row of the plane beside which it
// stands (the column and the plane share their top edge). Message thread.
class FrequencyGridLabels final : public juce::Component
{
public:
    static constexpr size_t numLabels = 8;

    FrequencyGridLabels (AnimatedFocusDisplay& displayToFollow, juce::Justification justification);

    void resized() override;

    juce::Label& getLabel (size_t index) noexcept { return labels[index]; }

private:
    AnimatedFocusDisplay& display;
    std::array<juce::Label, numLabels> labels;
};

// The plane with its grid labels: the azimuth strip above it, a frequency column on each side and an
// empty strip below. Message thread.
class FocusDisplay final : public juce::Component
{
public:
    explicit FocusDisplay (EditorController& controller);

    void resized() override;

    AnimatedFocusDisplay& getAnimatedDisplay() noexcept { return animatedDisplay; }
    AzimuthGridLabels& getAzimuthLabels() noexcept { return azimuthLabels; }
    FrequencyGridLabels& getLeftFrequencyLabels() noexcept { return leftFrequencyLabels; }
    FrequencyGridLabels& getRightFrequencyLabels() noexcept { return rightFrequencyLabels; }

    static constexpr int sideWidth = 32;
    static constexpr int stripHeight = 19;

private:
    AnimatedFocusDisplay animatedDisplay;
    AzimuthGridLabels azimuthLabels;
    FrequencyGridLabels leftFrequencyLabels;
    FrequencyGridLabels rightFrequencyLabels;
};
