#pragma once

#include "StereoSeparationProcessorImpl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>
#include <string>

// The Focus EQ engine's view of the framework's processor and parameter tree. Header-only, so that the
// engine library itself needs no more of JUCE than its core and audio-basics headers: the graph node that
// owns the engine includes this and keeps both adapters alongside it.

// The host types whose offline rendering needs the lock rule: generic Cubase (none of the versioned names
// matched) and any Nuendo.
inline StereoSeparationProcessorImpl::Node::HostType toFocusEqHostType (juce::PluginHostType::HostType type)
{
    using HostType = StereoSeparationProcessorImpl::Node::HostType;
    switch (type)
    {
        case juce::PluginHostType::SteinbergCubaseGeneric:
            return HostType::genericCubase;
        case juce::PluginHostType::SteinbergNuendo3:
        case juce::PluginHostType::SteinbergNuendo4:
        case juce::PluginHostType::SteinbergNuendo5:
        case juce::PluginHostType::SteinbergNuendoGeneric:
            return HostType::nuendo;
        default:
            return HostType::other;
    }
}

// A juce::AudioProcessor as the engine's node. The host is detected once, here, unless the owner
// hands in the host type it detected itself.
class AudioProcessorNode final : public StereoSeparationProcessorImpl::Node
{
public:
    explicit AudioProcessorNode (juce::AudioProcessor& processorToUse)
        : AudioProcessorNode (processorToUse, juce::PluginHostType().type)
    {
    }

    AudioProcessorNode (juce::AudioProcessor& processorToUse, juce::PluginHostType::HostType host)
        : processor (processorToUse), hostType (toFocusEqHostType (host))
    {
    }

    int getTotalNumInputChannels() const override { return processor.getTotalNumInputChannels(); }
    int getTotalNumOutputChannels() const override { return processor.getTotalNumOutputChannels(); }
    int getBusCount (bool isInput) const override { return processor.getBusCount (isInput); }
    int getChannelCountOfBus (bool isInput, int busIndex) const override { return processor.getChannelCountOfBus (isInput, busIndex); }

    bool isBusEnabled (bool isInput, int busIndex) const override
    {
        const auto* bus = processor.getBus (isInput, busIndex);
        return bus != nullptr && bus->isEnabled();
    }

    int getChannelIndexInProcessBlockBuffer (bool isInput, int busIndex, int channelIndex) const override
    {
        if (! juce::isPositiveAndBelow (busIndex, processor.getBusCount (isInput)))
            return -1;
        return processor.getChannelIndexInProcessBlockBuffer (isInput, busIndex, channelIndex);
    }

    void setLatencySamples (int latencyInSamples) override { processor.setLatencySamples (latencyInSamples); }
    bool isNonRealtime() const override { return processor.isNonRealtime(); }
    const juce::CriticalSection& getCallbackLock() const override { return processor.getCallbackLock(); }
    HostType getHostType() const override { return hostType; }

private:
    juce::AudioProcessor& processor;
    const HostType hostType;
};

// The six frame parameters of a parameter tree, looked up by id once. Throws std::invalid_argument
// naming the first id that the tree lacks or holds with another type.
class ValueTreeFrameParameters final : public StereoSeparationProcessorImpl::FrameParameters
{
public:
    explicit ValueTreeFrameParameters (juce::AudioProcessorValueTreeState& state)
        : freqLow (find<juce::AudioParameterFloat> (state, "FreqLow")),
          freqHigh (find<juce::AudioParameterFloat> (state, "FreqHigh")),
          azimuthLeft (find<juce::AudioParameterFloat> (state, "AzimuthLeft")),
          azimuthRight (find<juce::AudioParameterFloat> (state, "AzimuthRight")),
          invert (find<juce::AudioParameterBool> (state, "Invert")),
          bypass (find<juce::AudioParameterBool> (state, "Bypass"))
    {
    }

    StereoSeparationProcessorImpl::FrameValues getValues() const noexcept override
    {
        // A switch's value is its normalised 0 or 1, read through the parameter base.
        return { freqLow->get(), freqHigh->get(), azimuthLeft->get(), azimuthRight->get(),
                 static_cast<const juce::AudioProcessorParameter*> (invert)->getValue(),
                 static_cast<const juce::AudioProcessorParameter*> (bypass)->getValue() };
    }

    float getFreqHighLimit() const override
    {
        const auto& range = freqHigh->getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (1.0f));
    }

private:
    template <typename Parameter>
    static Parameter* find (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        if (auto* parameter = dynamic_cast<Parameter*> (state.getParameter (id)))
            return parameter;
        throw std::invalid_argument (std::string ("The parameter tree has no Focus EQ parameter \"") + id + "\"");
    }

    juce::AudioParameterFloat* freqLow;
    juce::AudioParameterFloat* freqHigh;
    juce::AudioParameterFloat* azimuthLeft;
    juce::AudioParameterFloat* azimuthRight;
    juce::AudioParameterBool* invert;
    juce::AudioParameterBool* bypass;
};
