/*
 * Maps a stem to what the editor needs of it: a title, a colour and the ids of its parameters. The
 * functions keep no state, and the three id getters differ just in the kind they pass to
 * makeStemParameterId. A new stem needs a case in both switches, or it gets an empty title and
 * white.
 */
#include "StemHelpers.h"

void forEachInstrument (const std::function<void (StemProperties::Instrument)>& function)
{
    for (const auto stem : StemProperties::allInstruments)
        function (stem);
}

juce::String getStemDisplayName (StemProperties::Instrument stem)
{
    switch (stem)
    {
        case StemProperties::Instrument::Vocal: return "Vocals";
        case StemProperties::Instrument::Bass: return "Bass";
        case StemProperties::Instrument::Drums: return "Drums";
        case StemProperties::Instrument::Other: return "Other";
    }

    // Reached when the value matches no case, for example an integer cast to the enum.
    return {};
}

juce::Colour getStemColour (StemProperties::Instrument stem)
{
    switch (stem)
    {
        case StemProperties::Instrument::Vocal: return juce::Colour (0xFFEAD985);
        case StemProperties::Instrument::Bass: return juce::Colour (0xFFFFAB5B);
        case StemProperties::Instrument::Drums: return juce::Colour (0xFF49FBDC);
        case StemProperties::Instrument::Other: return juce::Colour (0xFF47A0FF);
    }

    // Opaque white keeps an unmatched stem visible.
    return juce::Colour (0xFFFFFFFF);
}

juce::ParameterID getStemOnOffParameterID (StemProperties::Instrument stem)
{
    return makeStemParameterId (stem, StemParameterKind::OnOff);
}

juce::ParameterID getStemGainParameterID (StemProperties::Instrument stem)
{
    return makeStemParameterId (stem, StemParameterKind::Gain);
}

juce::ParameterID getStemIsolationParameterID (StemProperties::Instrument stem)
{
    return makeStemParameterId (stem, StemParameterKind::Isolation);
}
