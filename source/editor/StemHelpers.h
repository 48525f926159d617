#pragma once

#include "Parameters.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The stems as the editor shows them. Any thread.

// Vocal, Bass, Drums, Other, in that order.
void forEachInstrument (const std::function<void (StemProperties::Instrument)>& function);

// "Vocals", "Bass", "Drums", "Other"; an empty text for any other value.
juce::String getStemDisplayName (StemProperties::Instrument stem);

// The stem's colour on the focus display and its strip; white for any other value.
juce::Colour getStemColour (StemProperties::Instrument stem);

juce::ParameterID getStemOnOffParameterID (StemProperties::Instrument stem);
juce::ParameterID getStemGainParameterID (StemProperties::Instrument stem);
juce::ParameterID getStemIsolationParameterID (StemProperties::Instrument stem);
