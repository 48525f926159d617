#include "HostedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace HostedPlugin;

namespace
{
// The reported latency by rate: the stems node's (pre-roll, input block and framing latency) plus one
// Focus EQ node's FFT size.
struct RateAndLatency
{
    double sampleRate;
    int latency;
};

constexpr RateAndLatency latencies[] = {
    { 44100.0, 6742 + 4096 },
    { 48000.0, 7373 + 4096 },
    { 96000.0, 14715 + 8192 },
};

// Through the host every value is the plug-in's own arithmetic on the same floats, but the four stems
// of a real model are summed in an order the framing may change; a few float roundings of signals of
// magnitude 0.5 stay below 1e-5.
constexpr float modelSumTolerance = 1.0e-5f;

float maxDelayedError (const juce::AudioBuffer<float>& output, int outputChannel, const juce::AudioBuffer<float>& input,
                       int inputChannel, int latency)
{
    auto error = 0.0f;

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        const auto expected = i >= latency ? input.getSample (inputChannel, i - latency) : 0.0f;
        error = std::max (error, std::abs (output.getSample (outputChannel, i) - expected));
    }

    return error;
}

class PluginHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = load();
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

//==============================================================================
TEST (PluginBundle, DescribesTheProductToTheHost)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, HostedPlugin::moduleIdentifier());
    ASSERT_EQ (types.size(), 1);

    const auto& description = *types[0];
    EXPECT_EQ (description.name, "TALVO SPLIT 2");
    EXPECT_EQ (description.manufacturerName, "tavrin");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.version, "2.0.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_EQ (bundle().getFileName(), "TALVO SPLIT 2.vst3");
}

TEST (PluginBundle, ClassIdsCarryTheMakerAndProductCodes)
{
    // The module's entry and exit by the system's names for them.
#if JUCE_WINDOWS
    const auto library = bundle().getChildFile ("Contents/x86_64-win/TALVO SPLIT 2.vst3");
    juce::DynamicLibrary module (library.getFullPathName());
    auto* initDll = reinterpret_cast<bool (*)()> (module.getFunction ("InitDll"));
    const auto enter = [initDll] { return initDll != nullptr && initDll(); };
    auto* moduleExit = reinterpret_cast<bool (*)()> (module.getFunction ("ExitDll"));
#else
    const auto library = bundle().getChildFile ("Contents/x86_64-linux/TALVO SPLIT 2.so");
    juce::DynamicLibrary module (library.getFullPathName());
    auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (module.getFunction ("ModuleEntry"));
    const auto enter = [moduleEntry, &module] { return moduleEntry != nullptr && moduleEntry (module.getNativeHandle()); };
    auto* moduleExit = reinterpret_cast<bool (*)()> (module.getFunction ("ModuleExit"));
#endif
    ASSERT_NE (module.getNativeHandle(), nullptr) << library.getFullPathName();
    auto* getFactory = reinterpret_cast<Steinberg::IPluginFactory* (*)()> (module.getFunction ("GetPluginFactory"));
    ASSERT_TRUE (moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (enter());

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    std::vector<std::string> categories;

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
        categories.emplace_back (info.category);
        EXPECT_EQ (std::memcmp (info.cid + 8, "Tavr", 4), 0) << info.category;
        EXPECT_EQ (std::memcmp (info.cid + 12, "TaL2", 4), 0) << info.category;
    }

    EXPECT_THAT (categories, ::testing::IsSupersetOf ({ std::string ("Audio Module Class"), std::string ("Component Controller Class") }));

    factory->release();
    moduleExit();
}

//==============================================================================
TEST_F (PluginHost, ShowsTheBusesAndTheParametersInHostOrder)
{
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 2);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 1)->getName(), "InvOut");
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (instance->getBus (false, 1)->isEnabled());

    const struct
    {
        const char* name;
        float defaultValue;
    } expected[] = {
        { "FrequencyRangeLow", 1.0f },    { "FrequencyRangeHigh", 0.0f }, { "AzimuthRangeLeft", 1.0f },
        { "AzimuthRangeRight", 0.0f },    { "InvertEq", 0.0f },           { "EqEnabled", 1.0f },
        { "Vocal Gain", 120.0f / 126.0f }, { "Bass Gain", 120.0f / 126.0f }, { "Drums Gain", 120.0f / 126.0f },
        { "Other Gain", 120.0f / 126.0f }, { "Vocal Isolation", 0.0f },   { "Bass  Isolation", 0.0f },
        { "Drums Isolation", 0.0f },      { "Other Isolation", 0.0f },    { "Vocal OnOff", 1.0f },
        { "Bass OnOff", 1.0f },           { "Drums OnOff", 1.0f },        { "Other OnOff", 1.0f },
    };

    // The format client adds the host's bypass switch after the plug-in's eighteen.
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), 19);

    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i].name) << i;
        EXPECT_NEAR (parameters[i]->getDefaultValue(), expected[i].defaultValue, 1.0e-6f) << expected[i].name;
        EXPECT_NEAR (parameters[i]->getValue(), expected[i].defaultValue, 1.0e-6f) << expected[i].name;
    }

    EXPECT_EQ (instance->getBypassParameter(), parameters[18]);
    EXPECT_NEAR (parameters[0]->getText (parameters[0]->getValueForText ("1000"), 100).getFloatValue(), 1000.0f, 0.01f);
}

TEST_F (PluginHost, ReportsTheLatencyOfEachSampleRate)
{
    for (const auto& [sampleRate, latency] : latencies)
    {
        prepare (*instance, sampleRate, 512);
        EXPECT_EQ (instance->getLatencySamples(), latency) << sampleRate;
        instance->releaseResources();
    }
}

TEST_F (PluginHost, BypassIsTheInputDelayedByExactlyTheReportedLatencyWithASilentInvertedOutput)
{
    setOutputLayout (*instance, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    setParameterText (*instance, "FrequencyRangeLow", "200");
    setParameterText (*instance, "FrequencyRangeHigh", "5000");
    setParameterText (*instance, "AzimuthRangeLeft", "-0.5");
    setParameterText (*instance, "AzimuthRangeRight", "0.5");

    for (const auto& [sampleRate, latency] : latencies)
    {
        prepare (*instance, sampleRate, 512);
        ASSERT_EQ (instance->getLatencySamples(), latency);

        const auto input = makeNoise (2, latency + 8192, 1);
        const auto output = render (*instance, input, { 512 }, 4, true);

        EXPECT_EQ (maxDelayedError (output, 0, input, 0, latency), 0.0f) << sampleRate;
        EXPECT_EQ (maxDelayedError (output, 1, input, 1, latency), 0.0f) << sampleRate;
        EXPECT_EQ (output.getMagnitude (2, 0, output.getNumSamples()), 0.0f) << sampleRate;
        EXPECT_EQ (output.getMagnitude (3, 0, output.getNumSamples()), 0.0f) << sampleRate;
        instance->releaseResources();
    }
}

// No separation outside 11025 to 192000 Hz: the main output is the input, aligned as in bypass.
TEST_F (PluginHost, AtAnUnsupportedRateTheOutputIsTheInputDelayedByTheReportedLatency)
{
    setOutputLayout (*instance, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    setParameterText (*instance, "FrequencyRangeLow", "200");
    setParameterText (*instance, "FrequencyRangeHigh", "5000");

    for (const auto sampleRate : { 8000.0, 384000.0 })
    {
        prepare (*instance, sampleRate, 512);
        const auto latency = instance->getLatencySamples();
        ASSERT_GT (latency, 0) << sampleRate;

        const auto input = makeNoise (2, latency + 8192, 11);
        const auto output = render (*instance, input, { 512 }, 4);

        EXPECT_EQ (maxDelayedError (output, 0, input, 0, latency), 0.0f) << sampleRate;
        EXPECT_EQ (maxDelayedError (output, 1, input, 1, latency), 0.0f) << sampleRate;
        EXPECT_EQ (output.getMagnitude (2, 0, output.getNumSamples()), 0.0f) << sampleRate;
        EXPECT_EQ (output.getMagnitude (3, 0, output.getNumSamples()), 0.0f) << sampleRate;
        instance->releaseResources();
    }
}

TEST_F (PluginHost, BypassStaysAlignedForEveryBlockSizeAndForAMonoInput)
{
    prepare (*instance, 44100.0, 4096);
    const auto latency = instance->getLatencySamples();
    const auto input = makeNoise (2, latency + 20000, 2);
    const auto output = render (*instance, input, { 1, 4096, 3, 2000, 511, 4095, 64, 1, 777 }, 2, true);
    EXPECT_EQ (maxDelayedError (output, 0, input, 0, latency), 0.0f);
    EXPECT_EQ (maxDelayedError (output, 1, input, 1, latency), 0.0f);
    instance->releaseResources();

    setOutputLayout (*instance, juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled());
    prepare (*instance, 44100.0, 512);
    const auto mono = makeNoise (1, latency + 4000, 3);
    const auto monoOutput = render (*instance, mono, { 512 }, 2, true);
    EXPECT_EQ (maxDelayedError (monoOutput, 0, mono, 0, latency), 0.0f);
    EXPECT_EQ (maxDelayedError (monoOutput, 1, mono, 0, latency), 0.0f);
}

TEST_F (PluginHost, OutputAndInvertedOutputOfAFrameSumToTheOutputWithoutAFrame)
{
    setOutputLayout (*instance, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    prepare (*instance, 44100.0, 512);
    const auto latency = instance->getLatencySamples();
    const auto input = makeNoise (2, latency + 30000, 4);

    const auto plain = render (*instance, input, { 512 }, 4);

    setParameterText (*instance, "FrequencyRangeLow", "200");
    setParameterText (*instance, "FrequencyRangeHigh", "5000");
    setParameterText (*instance, "AzimuthRangeLeft", "-0.5");
    setParameterText (*instance, "AzimuthRangeRight", "0.5");

    // A new preparation starts the same fresh graph the first run had.
    instance->releaseResources();
    prepare (*instance, 44100.0, 512);
    const auto framed = render (*instance, input, { 512 }, 4);

    EXPECT_GT (plain.getMagnitude (0, latency, 30000), 0.01f);
    EXPECT_GT (framed.getMagnitude (2, latency, 30000), 0.01f);

    for (int c = 0; c < 2; ++c)
    {
        auto error = 0.0f;

        for (int i = 0; i < input.getNumSamples(); ++i)
            error = std::max (error, std::abs (framed.getSample (c, i) + framed.getSample (c + 2, i) - plain.getSample (c, i)));

        EXPECT_LT (error, modelSumTolerance) << c;
    }
}

// Whichever buses a host enables, each carries its own path: "Output" what the frame keeps, "InvOut"
// what it removes, also when "Output" is switched off (a host that maps only the "InvOut" pins) and for
// a mono input, whose one channel feeds both sides. The references are renders with both buses on.
TEST_F (PluginHost, EachEnabledOutputBusCarriesItsOwnPathInEveryLayout)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto off = juce::AudioChannelSet::disabled();

    setParameterText (*instance, "FrequencyRangeLow", "200");
    setParameterText (*instance, "FrequencyRangeHigh", "5000");
    setParameterText (*instance, "AzimuthRangeLeft", "-0.5");
    setParameterText (*instance, "AzimuthRangeRight", "0.5");

    const auto latency = latencies[0].latency;
    const auto input = makeNoise (2, latency + 20000, 5);
    juce::AudioBuffer<float> monoInput (1, input.getNumSamples());
    monoInput.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    juce::AudioBuffer<float> monoTwice (2, input.getNumSamples());
    monoTwice.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    monoTwice.copyFrom (1, 0, input, 0, 0, input.getNumSamples());

    const auto renderIn = [&] (juce::AudioChannelSet in, juce::AudioChannelSet out, juce::AudioChannelSet inverted,
                               const juce::AudioBuffer<float>& signal)
    {
        instance->releaseResources();
        EXPECT_TRUE (setLayout (*instance, in, out, inverted))
            << in.getDescription() << " / " << out.getDescription() << " / " << inverted.getDescription();
        // As prepare() does, but the latency is known: no wait for a change that does not come.
        instance->setNonRealtime (true);
        instance->setRateAndBufferSizeDetails (44100.0, 512);
        instance->prepareToPlay (44100.0, 512);
        EXPECT_TRUE (pumpUntil ([&] { return instance->getLatencySamples() == latency; }, std::chrono::milliseconds (1500)));
        return render (*instance, signal, { 512 }, instance->getTotalNumOutputChannels());
    };

    const auto stereoReference = renderIn (stereo, stereo, stereo, input);
    const auto monoReference = renderIn (stereo, stereo, stereo, monoTwice);
    ASSERT_EQ (stereoReference.getNumChannels(), 4);

    // Both paths carry signal, and each differs from their sum, the unframed mix.
    for (const auto* reference : { &stereoReference, &monoReference })
        for (int c = 0; c < 4; ++c)
            ASSERT_GT (reference->getMagnitude (c, latency, 20000), 0.01f) << c;

    struct Case
    {
        const char* name;
        juce::AudioChannelSet input, output, inverted;
        // The reference channel expected on each channel of the host's buffer.
        std::vector<int> channels;
    };

    const Case cases[] = {
        { "main only", stereo, stereo, off, { 0, 1 } },
        { "InvOut only", stereo, off, stereo, { 2, 3 } },
        { "mono input, main only", mono, stereo, off, { 0, 1 } },
        { "mono input, both", mono, stereo, stereo, { 0, 1, 2, 3 } },
        { "mono input, InvOut only", mono, off, stereo, { 2, 3 } },
    };

    for (const auto& c : cases)
    {
        const auto isMono = c.input == mono;
        const auto output = renderIn (c.input, c.output, c.inverted, isMono ? monoInput : input);
        const auto& reference = isMono ? monoReference : stereoReference;
        ASSERT_EQ (output.getNumChannels(), (int) c.channels.size()) << c.name;

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
        {
            auto error = 0.0f;

            for (int i = 0; i < output.getNumSamples(); ++i)
                error = std::max (error, std::abs (output.getSample (channel, i) - reference.getSample (c.channels[(size_t) channel], i)));

            EXPECT_LT (error, modelSumTolerance) << c.name << ", channel " << channel;
        }
    }
}

TEST_F (PluginHost, FollowsSampleRateChangesBetweenPreparations)
{
    for (const auto index : { 0, 2, 1, 0 })
    {
        const auto& [sampleRate, latency] = latencies[index];
        prepare (*instance, sampleRate, 480);
        ASSERT_EQ (instance->getLatencySamples(), latency) << sampleRate;

        const auto input = makeNoise (2, latency + 5000, index);
        const auto output = render (*instance, input, { 480 }, 2, true);
        EXPECT_EQ (maxDelayedError (output, 0, input, 0, latency), 0.0f) << sampleRate;
        instance->releaseResources();
    }
}

//==============================================================================
TEST_F (PluginHost, RestoresEveryParameterAndTheMuteInAFreshInstance)
{
    // Every parameter away from its default.
    auto index = 0;

    for (auto* p : instance->getParameters())
    {
        if (p == instance->getBypassParameter())
            continue;

        const auto isSwitch = p->getNumSteps() == 2;
        p->setValueNotifyingHost (isSwitch ? 1.0f - p->getDefaultValue() : 0.1f + 0.04f * (float) index++);
    }

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    // The mute is no parameter: it is set in the processor's tree, as the editor's preferences would.
    auto tree = readPluginTree (saved);
    ASSERT_TRUE (tree.hasType ("PARAMETERS"));
    EXPECT_EQ (tree.getProperty ("stateVersion"), juce::var ("2.0.0+e77397a"));
    EXPECT_EQ (tree.getProperty ("chunkVersion"), juce::var (1));
    tree.setProperty ("isInvertedOutputMuted", true, nullptr);
    saved = withPluginTree (saved, tree);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i = 0; i < 18; ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), instance->getParameters()[i]->getValue(), 1.0e-6f)
            << instance->getParameters()[i]->getName (100);

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_TRUE ((bool) readPluginTree (again).getProperty ("isInvertedOutputMuted"));
}

TEST_F (PluginHost, RefusesAChunkOfAnotherVersion)
{
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    for (const auto& version : { juce::var (2), juce::var() })
    {
        auto tree = readPluginTree (saved);

        if (version.isVoid())
            tree.removeProperty ("chunkVersion", nullptr);
        else
            tree.setProperty ("chunkVersion", version, nullptr);

        tree.getChildWithProperty ("id", "StemsVocalGain").setProperty ("value", -60.0f, nullptr);
        const auto edited = withPluginTree (saved, tree);

        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (edited.getData(), (int) edited.getSize());
        EXPECT_NEAR (parameter (*fresh, "Vocal Gain").getValue(), 120.0f / 126.0f, 1.0e-6f) << version.toString();
    }
}
} // namespace

namespace
{
TEST_F (PluginHost, ARefusedChunkLeavesWhatTheHostHadRestored)
{
    for (int i = 0; i < 18; ++i)
    {
        auto* p = instance->getParameters()[i];
        p->setValueNotifyingHost (p->getNumSteps() == 2 ? 1.0f - p->getDefaultValue() : 0.15f + 0.04f * (float) i);
    }

    std::vector<float> restored;

    for (int i = 0; i < 18; ++i)
        restored.push_back (instance->getParameters()[i]->getValue());

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    auto withoutParameters = readPluginTree (saved);
    withoutParameters.removeAllChildren (nullptr);

    const struct
    {
        const char* what;
        juce::MemoryBlock state;
    } refused[] = {
        { "not a host state", juce::MemoryBlock ("garbage", 7) },
        { "a foreign tree", withPluginTree (saved, juce::ValueTree ("SomeOtherPlugin")) },
        { "no parameters", withPluginTree (saved, withoutParameters) },
    };

    for (const auto& c : refused)
    {
        instance->setStateInformation (c.state.getData(), (int) c.state.getSize());

        for (int i = 0; i < 18; ++i)
            EXPECT_NEAR (instance->getParameters()[i]->getValue(), restored[(size_t) i], 1.0e-6f)
                << c.what << ": " << instance->getParameters()[i]->getName (100);
    }
}
} // namespace
