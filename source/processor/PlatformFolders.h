#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the operating system keeps per-user application data: %APPDATA% on Windows, the XDG
// configuration folder (~/.config) on Linux. An empty juce::File when the system cannot tell.
namespace PlatformFolders
{
juce::File getUserApplicationDataDirectory();

// Makes getUserApplicationDataDirectory return the given folder (an empty juce::File simulates a system
// that cannot tell), or the real one again with std::nullopt. For tests; message thread only.
void overrideUserApplicationDataDirectory (std::optional<juce::File> folder);

// The PDF user guide the About overlay opens: a fixed path on Windows, not derived from where the
// plug-in is installed; elsewhere "tavrin/TALVO SPLIT 2/TALVO SPLIT 2 User Manual.pdf" in the user's
// data folder ($XDG_DATA_HOME, else ~/.local/share).
juce::File getUserGuideFile();
} // namespace PlatformFolders
