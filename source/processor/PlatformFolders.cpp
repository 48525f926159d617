#include "PlatformFolders.h"

namespace PlatformFolders
{
namespace
{
std::optional<juce::File>& getOverride()
{
    static std::optional<juce::File> folder;
    return folder;
}
} // namespace

juce::File getUserApplicationDataDirectory()
{
    if (const auto& folder = getOverride())
        return *folder;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void overrideUserApplicationDataDirectory (std::optional<juce::File> folder)
{
    getOverride() = std::move (folder);
}
} // namespace PlatformFolders
