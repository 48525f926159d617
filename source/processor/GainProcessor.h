#pragma once

#include "GraphNodeProcessor.h"

// Applies one stem's level and on/off switch inside the processor's graph. The gain moves to a new
// target over a linear ramp of at most 32 samples at the start of a block, so that level changes and
// switching do not click; a node starts from silence, so a rebuilt graph fades in.
//
// Audio thread only; no allocation and no lock. The parameters are not owned, may be null, and must
// outlive the node (they belong to the processor's parameter state).
class GainProcessor final : public GraphNodeProcessor
{
public:
    GainProcessor (juce::AudioParameterFloat* gainParameter, juce::AudioParameterBool* onOffParameter);

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

private:
    static constexpr int rampLength = 32;

    float getTargetGain() const noexcept;

    juce::AudioParameterFloat* gainParameter;
    juce::AudioParameterBool* onOffParameter;
    float lastGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
