/*
 * Tells which host is running and sorts host types into the families that have rules of their own.
 * get prefers a stored override to the framework's detection, while the three predicates judge
 * only the type they are passed.
 */
#include "HostType.h"

#include <atomic>

namespace HostType
{
namespace
{
// The framework's host types count up from 0, so -1 matches none of them and even the unknown host
// can be set as an override.
constexpr int noOverride = -1;
std::atomic<int> overriddenType { noOverride };
} // namespace

Type get()
{
    const auto overridden = overriddenType.load();

    if (overridden != noOverride)
        return static_cast<Type> (overridden);

    return juce::PluginHostType().type;
}

void overrideForTests (std::optional<Type> type)
{
    overriddenType = type.has_value() ? static_cast<int> (*type) : noOverride;
}

bool isWaveLab (Type type) noexcept
{
    return type == juce::PluginHostType::SteinbergWavelab5 || type == juce::PluginHostType::SteinbergWavelab6
        || type == juce::PluginHostType::SteinbergWavelab7 || type == juce::PluginHostType::SteinbergWavelab8
        || type == juce::PluginHostType::SteinbergWavelabGeneric;
}

bool isAbletonLive (Type type) noexcept
{
    // A range test: it holds only while the framework declares its Live entries in one unbroken
    // run between these two.
    return type >= juce::PluginHostType::AbletonLive6 && type <= juce::PluginHostType::AbletonLiveGeneric;
}

bool isGenericCubaseOrNuendo (Type type) noexcept
{
    return type == juce::PluginHostType::SteinbergCubaseGeneric || type == juce::PluginHostType::SteinbergNuendo3
        || type == juce::PluginHostType::SteinbergNuendo4 || type == juce::PluginHostType::SteinbergNuendo5
        || type == juce::PluginHostType::SteinbergNuendoGeneric;
}
} // namespace HostType
