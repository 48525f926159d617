/*
 * Finds the per-user data folder and the user guide. The folder comes from an override if one is
 * set, otherwise from the operating system; the guide's path is worked out separately and ignores
 * the override.
 */
#include "PlatformFolders.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>
#endif

namespace PlatformFolders
{
namespace
{
std::optional<juce::File>& getOverride()
{
    // A static inside the function exists from the first call on, so it is ready even for code
    // that runs during static initialisation.
    static std::optional<juce::File> folder;
    return folder;
}

juce::File systemUserApplicationDataDirectory()
{
#if JUCE_WINDOWS
    // No owner window, and the folder is not created when it is missing.
    WCHAR path[MAX_PATH] {};
    if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE) || path[0] == 0)
        return {};
    return juce::File (juce::String (path));
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}
} // namespace

juce::File getUserApplicationDataDirectory()
{
    // The test is whether an override is set, not whether its folder is usable, so an overriding
    // empty juce::File is returned as it is.
    if (const auto& folder = getOverride())
        return *folder;

    return systemUserApplicationDataDirectory();
}

void overrideUserApplicationDataDirectory (std::optional<juce::File> folder)
{
    getOverride() = std::move (folder);
}

juce::File getUserGuideFile()
{
#if JUCE_WINDOWS
    return juce::File ("C:/Program Files/tavrin/TALVO SPLIT 2/TALVO SPLIT 2 User Manual.pdf");
#else
    // The user's data folder, as the XDG base directories name it.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset, empty or relative variable falls back to the home folder: "/data" is used as
    // given, "data" is not. The resulting path is returned without checking that the guide exists.
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("tavrin").getChildFile ("TALVO SPLIT 2").getChildFile ("TALVO SPLIT 2 User Manual.pdf");
#endif
}
} // namespace PlatformFolders
