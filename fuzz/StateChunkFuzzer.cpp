// Feeds arbitrary bytes to the processor's setStateInformation. Whatever the bytes, loading must not
// crash, every parameter must stay a finite value inside its range, and what the processor then saves
// must load back to the same values.

#include "PlatformFolders.h"
#include "TalvoSplitProcessor.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace
{
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
TalvoSplitProcessor* processor = nullptr;

std::vector<float> parameterValues()
{
    std::vector<float> values;

    for (auto* parameter : processor->getParameters())
        values.push_back (parameter->getValue());

    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The settings go to a folder of this run's own; the framework lives for the whole run.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("talvo-state-fuzzer");
    folder.createDirectory();
    PlatformFolders::overrideUserApplicationDataDirectory (folder);

    framework = new juce::ScopedJuceInitialiser_GUI();
    processor = new TalvoSplitProcessor();

    // With TALVO_FUZZ_SEEDS set, the run starts by writing this build's own chunks there as seeds:
    // a fresh instance's, and one with every parameter moved, the mute set and an editor size.
    if (const auto* seeds = std::getenv ("TALVO_FUZZ_SEEDS"))
    {
        const juce::File folder (juce::String::fromUTF8 (seeds));
        folder.createDirectory();
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        folder.getChildFile ("fresh.chunk").replaceWithData (chunk.getData(), chunk.getSize());

        TalvoSplitProcessor edited;
        auto index = 0;

        for (auto* parameter : edited.getParameters())
            parameter->setValueNotifyingHost (0.05f * (float) ++index);

        edited.setInvertedOutputMuted (true);
        edited.getUiState().setProperty ("uiStateLastEditorSpec", "600|1.15702", nullptr);
        edited.getStateInformation (chunk);
        folder.getChildFile ("edited.chunk").replaceWithData (chunk.getData(), chunk.getSize());
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    processor->setStateInformation (data, (int) size);

    const auto loaded = parameterValues();

    for (const auto value : loaded)
        if (! (std::isfinite (value) && value >= 0.0f && value <= 1.0f))
            __builtin_trap();

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    if (parameterValues() != loaded)
        __builtin_trap();

    return 0;
}
