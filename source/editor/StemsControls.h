#pragma once

#include "EditorController.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The four stem strips under the focus display, left to right Drums, Bass, Vocals, Other: each switches
// its stem on and off (shift-click: solo), sets its level with a knob and its isolation with a thin
// slider, and shows both values in read-outs that fade in while the pointer is over the control.
// Everything reads and writes the stems' "OnOff", "Gain" and "Isolation" parameters.
//
// Message thread, except the strips' parameter listeners (any thread; they only set atomic flags).
class StemsControls final : public juce::Component
{
public:
    explicit StemsControls (EditorController& controller);
    ~StemsControls() override;

    void resized() override;

private:
    std::array<std::unique_ptr<juce::Component>, StemProperties::numInstruments> strips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemsControls)
};

// Whether the stem's "OnOff" parameter is on (normalised value above 0.5); false when it is missing.
// Any thread.
bool isStemEnabled (juce::AudioProcessorValueTreeState& valueTreeState, StemProperties::Instrument stem);
