#pragma once

#include "HostType.h"
#include "Parameters.h"
#include "StereoSeparationProcessorImpl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <stdexcept>
#include <string>

// The Focus EQ engine's view of the plug-in's processor and parameter tree, kept beside the graph node
// that owns the engine: the engine library knows neither the plug-in's parameter ids nor its host rules.

// The host types whose offline rendering needs the lock rule: generic Cubase (none of the versioned names
// matched) and any Nuendo.
inline StereoSeparationProcessorImpl::Node::HostType toFocusEqHostType (juce::PluginHostType::HostType type)
{
    using FocusEqHostType = StereoSeparationProcessorImpl::Node::HostType;

    if (! HostType::isGenericCubaseOrNuendo (type))
        return FocusEqHostType::other;

    return type == juce::PluginHostType::SteinbergCubaseGeneric ? FocusEqHostType::genericCubase : FocusEqHostType::nuendo;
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
        : freqLow (find<juce::AudioParameterFloat> (state, ParameterIds::freqLow)),
          freqHigh (find<juce::AudioParameterFloat> (state, ParameterIds::freqHigh)),
          azimuthLeft (find<juce::AudioParameterFloat> (state, ParameterIds::azimuthLeft)),
          azimuthRight (find<juce::AudioParameterFloat> (state, ParameterIds::azimuthRight)),
          invert (find<juce::AudioParameterBool> (state, ParameterIds::invert)),
          bypass (find<juce::AudioParameterBool> (state, ParameterIds::bypass))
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
    static Parameter* find (juce::AudioProcessorValueTreeState& state, const juce::ParameterID& id)
    {
        if (auto* parameter = dynamic_cast<Parameter*> (state.getParameter (id.getParamID())))
            return parameter;
        throw std::invalid_argument ("The parameter tree has no Focus EQ parameter \"" + id.getParamID().toStdString() + "\"");
    }

    juce::AudioParameterFloat* freqLow;
    juce::AudioParameterFloat* freqHigh;
    juce::AudioParameterFloat* azimuthLeft;
    juce::AudioParameterFloat* azimuthRight;
    juce::AudioParameterBool* invert;
    juce::AudioParameterBool* bypass;
};
