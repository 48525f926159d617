#pragma once

// TEMPORARY stand-in until the Focus EQ engine is merged: the engine's interface with a trivial
// signal path. It delays the stem by the engine's latency (the FFT size of the rate); with a frame set
// and the Focus EQ on, "Output" keeps half of the delayed stem and "InvOut" the other half, else
// "Output" is the delayed stem and "InvOut" silent. It publishes no snapshots.

#include "StereoSeparationProcessor.h"

#include <atomic>
#include <optional>

class StereoSeparationProcessor::Impl
{
public:
    Impl (StereoSeparationProcessor& node, juce::AudioProcessorValueTreeState& parameterState);
    virtual ~Impl() = default;

    void prepareToPlay (double sampleRate, int blockSize);
    void reset();
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);
    std::optional<Model::Measurement> pullMeasurement();

    static int getFftSize (double sampleRate) noexcept;

    std::atomic<bool> invertedOutputMuted { false };

private:
    StereoSeparationProcessor& node;
    juce::AudioParameterFloat* freqLow = nullptr;
    juce::AudioParameterFloat* freqHigh = nullptr;
    juce::AudioParameterFloat* azimuthLeft = nullptr;
    juce::AudioParameterFloat* azimuthRight = nullptr;
    juce::AudioParameterBool* invert = nullptr;
    juce::AudioParameterBool* enabled = nullptr;

    juce::AudioBuffer<float> delayLine;
    int delayPosition = 0;
    bool prepared = false;
};
