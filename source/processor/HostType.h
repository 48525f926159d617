#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The host the plug-in runs in, as far as the processor's host-specific rules care. Every rule asks
// here rather than constructing juce::PluginHostType itself, so that rules for hosts that never run
// on this platform (WaveLab, Live as an Audio Unit host, Cubase, Nuendo) can be built and tested.
namespace HostType
{
using Type = juce::PluginHostType::HostType;

// The detected host, or the override.
Type get();

// Makes get return the given type, or the detected one again with std::nullopt. For tests; set it
// before constructing the objects whose rules depend on it.
void overrideForTests (std::optional<Type> type);

// Every WaveLab version: the processor declares no "InvOut" bus there.
bool isWaveLab (Type type) noexcept;

// Every Ableton Live version.
bool isAbletonLive (Type type) noexcept;

// Cubase that matches none of the versioned names, or any Nuendo: the Focus EQ engine prepares under
// its node's callback lock there when rendering offline.
bool isGenericCubaseOrNuendo (Type type) noexcept;
} // namespace HostType
