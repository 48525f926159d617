/*
 * Scales each block by one stem's gain: processBlock asks getTargetGain for the target, ramps to
 * it from lastGain, holds it for the rest of the block and keeps it in lastGain as the start of
 * the next block's ramp.
 */
#include "GainProcessor.h"

#include <algorithm>

GainProcessor::GainProcessor (juce::AudioParameterFloat* gainParameterToUse, juce::AudioParameterBool* onOffParameterToUse)
    : GraphNodeProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      gainParameter (gainParameterToUse),
      onOffParameter (onOffParameterToUse)
{
}

const juce::String GainProcessor::getName() const { return "Gain"; }

void GainProcessor::prepareToPlay (double, int) {}
void GainProcessor::releaseResources() {}

float GainProcessor::getTargetGain() const noexcept
{
    // The switch outranks the level: a stem switched off gives 0 whatever its level, while a null
    // switch counts as on.
    if (onOffParameter != nullptr && ! onOffParameter->get())
        return 0.0f;

    // -100 dB and below is silence; a NaN level (a host sending garbage) also reads as silence.
    if (gainParameter != nullptr)
        return juce::Decibels::decibelsToGain (gainParameter->get(), -100.0f);

    return 1.0f;
}

void GainProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto gain = getTargetGain();
    const auto numSamples = buffer.getNumSamples();
    // A 512-sample block ramps over samples 0 to 31 and holds the target from sample 32; a
    // 20-sample block fits the whole ramp into its 20 samples.
    const auto rampSamples = std::min (numSamples, rampLength);

    // Both calls leave a buffer flagged clear untouched.
    if (rampSamples > 0)
        buffer.applyGainRamp (0, rampSamples, lastGain, gain);

    if (numSamples > rampSamples)
        buffer.applyGain (rampSamples, numSamples - rampSamples, gain);

    lastGain = gain;
}
