#pragma once

#include "Frequency.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>

// The eighteen host parameters: their ids, host names, ranges and defaults, and the host order in
// which createValueTreeState hands them to the processor. The order and the ids are part of every saved
// project and of every host automation lane: never reorder or rename them.

namespace StemProperties
{
// The four stems, in the order in which the separation engine produces them.
enum class Instrument
{
    Vocal = 0,
    Bass = 1,
    Drums = 2,
    Other = 3
};

inline constexpr int numInstruments = 4;

inline constexpr std::array<Instrument, numInstruments> allInstruments { Instrument::Vocal, Instrument::Bass,
                                                                        Instrument::Drums, Instrument::Other };
} // namespace StemProperties

enum class StemParameterKind
{
    OnOff = 0,
    Gain = 1,
    Isolation = 2
};

// The Focus EQ frame and its two switches.
namespace ParameterIds
{
inline const juce::ParameterID freqLow { "FreqLow", 1 };
inline const juce::ParameterID freqHigh { "FreqHigh", 1 };
inline const juce::ParameterID azimuthLeft { "AzimuthLeft", 1 };
inline const juce::ParameterID azimuthRight { "AzimuthRight", 1 };
inline const juce::ParameterID invert { "Invert", 1 };
// On means the Focus EQ works, despite the name; the host shows it as "EqEnabled".
inline const juce::ParameterID bypass { "Bypass", 1 };
} // namespace ParameterIds

// The frequency range of the Focus EQ, its snapshots and the editor's frequency axis.
inline constexpr Frequency minFrequency { 20.0 };
inline constexpr Frequency maxFrequency { std::max (20.0, 20000.0) };

// The stem's name in ids ("Vocal", "Bass", "Drums", "Other"); any other value gives "Unknown".
juce::String getStemName (StemProperties::Instrument stem);

// The kind's name in ids ("OnOff", "Gain", "Isolation"); any other value gives "Unknown".
juce::String getStemParameterKindName (StemParameterKind kind);

// "Stems" + stem name + kind name, version 1 ("StemsBassIsolation"); values outside the tables give
// "Unknown" in their place.
juce::ParameterID makeStemParameterId (int stem, int kind);
juce::ParameterID makeStemParameterId (StemProperties::Instrument stem, StemParameterKind kind);

// 20 Hz to 20 kHz, skewed so that 1000 Hz lies at the normalised 0.5.
juce::NormalisableRange<float> makeFrequencyParameterRange();

// The eighteen parameters in host order, in a state of type "PARAMETERS" without undo manager.
// Registers them with the processor; call it once, when the processor is constructed.
juce::AudioProcessorValueTreeState createValueTreeState (juce::AudioProcessor& processor);

// The parameter of that id when it is of that type, else null.
juce::AudioParameterFloat* getFloatParameter (juce::AudioProcessorValueTreeState& state, const juce::ParameterID& id);
juce::AudioParameterBool* getBoolParameter (juce::AudioProcessorValueTreeState& state, const juce::ParameterID& id);
