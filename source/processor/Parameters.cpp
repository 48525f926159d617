/*
 * Builds the parameter ids, ranges and host names, and from them the state that registers every
 * parameter with the processor. The id functions turn a stem and a kind into text, and both
 * createValueTreeState and later lookups have to go through the same text to meet. The two getters
 * at the end find a parameter again by its id and check its type.
 */
#include "Parameters.h"

#include <cmath>
#include <memory>
#include <utility>

juce::String getStemName (StemProperties::Instrument stem)
{
    switch (stem)
    {
        case StemProperties::Instrument::Vocal: return "Vocal";
        case StemProperties::Instrument::Bass: return "Bass";
        case StemProperties::Instrument::Drums: return "Drums";
        case StemProperties::Instrument::Other: return "Other";
    }

    return "Unknown";
}

juce::String getStemParameterKindName (StemParameterKind kind)
{
    switch (kind)
    {
        case StemParameterKind::OnOff: return "OnOff";
        case StemParameterKind::Gain: return "Gain";
        case StemParameterKind::Isolation: return "Isolation";
    }

    return "Unknown";
}

juce::ParameterID makeStemParameterId (int stem, int kind)
{
    // The casts check nothing: a number outside the enum passes through and becomes "Unknown" in
    // the name switches. For example (1, 2) gives "StemsBassIsolation" and (7, 2) gives
    // "StemsUnknownIsolation".
    return makeStemParameterId (static_cast<StemProperties::Instrument> (stem), static_cast<StemParameterKind> (kind));
}

juce::ParameterID makeStemParameterId (StemProperties::Instrument stem, StemParameterKind kind)
{
    const auto kindName = getStemParameterKindName (kind);
    const auto stemName = getStemName (stem);
    return { "Stems" + stemName + kindName, 1 };
}

juce::NormalisableRange<float> makeFrequencyParameterRange()
{
    constexpr auto start = static_cast<float> (minFrequency.get());
    constexpr auto end = static_cast<float> (maxFrequency.get());
    constexpr auto centre = 1000.0f;

    // The framework's skew-for-centre rule, in float as the framework computes it: saved automation
    // and projects depend on the exact mapping.
    const auto skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    // The skew comes to log(0.5) / log(980 / 19980), about 0.23, and raising 980 / 19980 to that
    // power gives back 0.5. The interval of 0 means that values are not snapped to steps.
    return { start, end, 0.0f, skew, false };
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::ParameterID& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (id, name, std::move (range), defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (id, name, defaultValue);
}

// The host names are shown as they always were; "Bass  Isolation" has two blanks.
juce::String getGainName (StemProperties::Instrument stem) { return getStemName (stem) + " Gain"; }
juce::String getOnOffName (StemProperties::Instrument stem) { return getStemName (stem) + " OnOff"; }

juce::String getIsolationName (StemProperties::Instrument stem)
{
    return getStemName (stem) + (stem == StemProperties::Instrument::Bass ? "  Isolation" : " Isolation");
}
} // namespace

// The order of the add calls is the host order: six Focus EQ parameters at 0 to 5, then gains from
// 6, isolations from 10 and switches from 14, each group in the order of allInstruments. Bass
// isolation is therefore 10 + 1 = 11. The groups do not follow the numbering of StemParameterKind,
// so an index cannot be worked out from a kind's value.
juce::AudioProcessorValueTreeState createValueTreeState (juce::AudioProcessor& processor)
{
    using StemProperties::allInstruments;

    Layout layout;

    // The frame's defaults are crossed, with low at 20000 and high at 20, left at 1 and right at
    // -1, so code that reads them must not assume that low lies below high.
    layout.add (makeFloat (ParameterIds::freqLow, "FrequencyRangeLow", makeFrequencyParameterRange(), 20000.0f),
                makeFloat (ParameterIds::freqHigh, "FrequencyRangeHigh", makeFrequencyParameterRange(), 20.0f),
                makeFloat (ParameterIds::azimuthLeft, "AzimuthRangeLeft", { -1.0f, 1.0f }, 1.0f),
                makeFloat (ParameterIds::azimuthRight, "AzimuthRangeRight", { -1.0f, 1.0f }, -1.0f),
                makeBool (ParameterIds::invert, "InvertEq", false),
                makeBool (ParameterIds::bypass, "EqEnabled", true));

    for (const auto stem : allInstruments)
        layout.add (makeFloat (makeStemParameterId (stem, StemParameterKind::Gain), getGainName (stem),
                               { -120.0f, 6.0f, 0.0f, 1.0f }, 0.0f));

    for (const auto stem : allInstruments)
        layout.add (makeFloat (makeStemParameterId (stem, StemParameterKind::Isolation), getIsolationName (stem),
                               { 0.0f, 1.0f }, 0.0f));

    for (const auto stem : allInstruments)
        layout.add (makeBool (makeStemParameterId (stem, StemParameterKind::OnOff), getOnOffName (stem), true));

    // The state type can be neither copied nor moved, so it is returned as an unnamed temporary
    // and built directly in the caller's storage; holding it in a local variable first would not
    // compile.
    return juce::AudioProcessorValueTreeState (processor, nullptr, "PARAMETERS", std::move (layout));
}

juce::AudioParameterFloat* getFloatParameter (juce::AudioProcessorValueTreeState& state, const juce::ParameterID& id)
{
    // An unknown id makes getParameter return null, and the cast passes null through, so a missing
    // parameter and one of another type look the same to the caller. The processor owns the
    // parameter, so the pointer must not be deleted.
    return dynamic_cast<juce::AudioParameterFloat*> (state.getParameter (id.getParamID()));
}

juce::AudioParameterBool* getBoolParameter (juce::AudioProcessorValueTreeState& state, const juce::ParameterID& id)
{
    return dynamic_cast<juce::AudioParameterBool*> (state.getParameter (id.getParamID()));
}
