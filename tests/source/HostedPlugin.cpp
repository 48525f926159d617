#include "HostedPlugin.h"

namespace HostedPlugin
{
juce::File bundle() { return juce::File (TALVO_PLUGIN_BUNDLE); }

juce::String moduleIdentifier()
{
   #if JUCE_WINDOWS
    // JUCE's Windows host opens the module inside the bundle, not the bundle folder.
    return bundle().getChildFile ("Contents/x86_64-win/TALVO SPLIT 2.vst3").getFullPathName();
   #else
    return bundle().getFullPathName();
   #endif
}

std::unique_ptr<juce::AudioPluginInstance> load()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, moduleIdentifier());

    if (types.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle().getFullPathName();
        return {};
    }

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);

    if (instance == nullptr)
        ADD_FAILURE() << "cannot instantiate: " << error;

    return instance;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    const auto before = instance.getLatencySamples();
    instance.setNonRealtime (true);
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);

    // An unchanged latency is not reported again; a changed one arrives within a few messages.
    pumpUntil ([&] { return instance.getLatencySamples() != before; }, std::chrono::milliseconds (1500));
}

void setOutputLayout (juce::AudioPluginInstance& instance, juce::AudioChannelSet input, juce::AudioChannelSet inverted)
{
    auto layout = instance.getBusesLayout();
    layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (1) = inverted;
    ASSERT_TRUE (instance.setBusesLayout (layout));
}

bool setLayout (juce::AudioPluginInstance& instance, juce::AudioChannelSet input, juce::AudioChannelSet output,
                juce::AudioChannelSet inverted)
{
    auto layout = instance.getBusesLayout();
    layout.inputBuses.getReference (0) = input;
    layout.outputBuses.getReference (0) = output;
    layout.outputBuses.getReference (1) = inverted;
    return instance.setBusesLayout (layout);
}

juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* candidate : instance.getParameters())
        if (candidate->getName (100) == name)
            return *candidate;

    ADD_FAILURE() << "no parameter " << name;
    static juce::AudioParameterFloat missing ({ "missing", 1 }, "missing", 0.0f, 1.0f, 0.0f);
    return missing;
}

void setParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    auto& p = parameter (instance, name);
    p.setValueNotifyingHost (p.getValueForText (text));
}

namespace
{
juce::MemoryBlock componentData (const juce::XmlElement& state)
{
    juce::MemoryBlock data;

    if (auto* component = state.getChildByName ("IComponent"))
        data.fromBase64Encoding (component->getAllSubText());

    return data;
}
} // namespace

juce::ValueTree readPluginTree (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr)
        return {};

    const auto data = componentData (*xml);
    return juce::ValueTree::readFromData (data.getData(), data.getSize());
}

juce::MemoryBlock withPluginTree (const juce::MemoryBlock& hostState, const juce::ValueTree& tree)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    // The component's data is the processor's tree followed by the format client's private data.
    const auto data = componentData (*xml);
    const auto original = TestSupport::toMemoryBlock (juce::ValueTree::readFromData (data.getData(), data.getSize()));
    auto replaced = TestSupport::toMemoryBlock (tree);
    replaced.append (static_cast<const char*> (data.getData()) + original.getSize(), data.getSize() - original.getSize());

    auto* component = xml->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (replaced.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace HostedPlugin
