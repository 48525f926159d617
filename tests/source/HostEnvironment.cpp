#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
// The host's message thread is the thread that runs the tests. The plug-in keeps its per-user settings
// under the XDG configuration folder, which points at a folder of this process's own (on Windows, under
// the application-data folder of the test's own Wine prefix).
class HostEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        configFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("talvo-host-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        configFolder.createDirectory();
#if ! JUCE_WINDOWS
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);
#endif
        juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        juceInitialiser.reset();
        configFolder.deleteRecursively();
    }

private:
    juce::File configFolder;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new HostEnvironment);
} // namespace
