#pragma once

// TEMPORARY stand-in until the stems graph node is merged: the node's buses and latency, with each
// stem 0.25 x the input delayed by the latency (what the 0.25-per-stem test model gives).

#include <juce_audio_processors/juce_audio_processors.h>

class StemsProcessor final : public juce::AudioProcessor
{
public:
    explicit StemsProcessor (juce::AudioProcessorValueTreeState& parameterState);

    static BusesProperties createBusesProperties();
    static int getLatencyForRate (double sampleRate) noexcept;

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
    bool ready = false;
};
