#pragma once

#include "JuceHeaders.h"

#include <functional>

namespace tavrin
{
// What an application command target reports about one command, with a callback that decides, each
// time the command is looked up, whether it is enabled.
struct CommandDescription
{
    juce::CommandID commandID = 0;
    juce::String shortName;
    juce::String description;
    juce::String category;
    juce::Array<juce::KeyPress> defaultKeypresses;
    int flags = 0;
    std::function<bool()> isEnabled; // unset: always enabled

    // Copies the fields into the info, then sets or clears its disabled flag from isEnabled.
    void fillCommandInfo (juce::ApplicationCommandInfo& info) const;
};
} // namespace tavrin
