#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What every node of the processor's graph answers alike: no tail, no MIDI, no editor, no programs,
// and no state of its own (the processor's parameter state holds the nodes' settings).
class GraphNodeProcessor : public juce::AudioProcessor
{
public:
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

protected:
    explicit GraphNodeProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}
};
