#include "GainProcessor.h"
#include "Parameters.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A gain node bound to the vocal stem's real parameters, fed blocks of known, different signals per
// channel so that the applied gain can be read off sample by sample.
class GainNode : public ::testing::Test
{
protected:
    GainNode()
    {
        node.prepareToPlay (48000.0, 512);
    }

    void setGain (float dB) { *gain = dB; }
    void setOn (bool on) { *onOff = on; }

    static float input (int channel, int sample) { return channel == 0 ? 0.5f + 0.001f * float (sample) : -0.25f; }

    juce::AudioBuffer<float> makeBlock (int numSamples) const
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int channel = 0; channel < 2; ++channel)
            for (int sample = 0; sample < numSamples; ++sample)
                buffer.setSample (channel, sample, input (channel, sample));

        return buffer;
    }

    juce::AudioBuffer<float> process (int numSamples)
    {
        auto buffer = makeBlock (numSamples);
        node.processBlock (buffer, midi);
        return buffer;
    }

    // Checks that every channel of the block carries the input times expectedGain (sample).
    template <typename GainOfSample>
    static void expectGains (const juce::AudioBuffer<float>& block, GainOfSample expectedGain, double tolerance)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int sample = 0; sample < block.getNumSamples(); ++sample)
                ASSERT_NEAR (block.getSample (channel, sample), input (channel, sample) * expectedGain (sample), tolerance)
                    << "channel " << channel << ", sample " << sample;
    }

    // The ramp in double precision: lastGain + k (g - lastGain) / r over the first r = min (n, 32)
    // samples, then g.
    static auto ramp (double from, double to, int numSamples)
    {
        const int rampSamples = std::min (numSamples, 32);
        return [=] (int k) { return k < rampSamples ? from + k * (to - from) / rampSamples : to; };
    }

    // The framework ramps by adding a float increment per sample: after at most 32 steps the gain is off
    // by at most 32 ulps of 2 (the largest gain here), ~1.5e-5 times the input magnitude (<= 1).
    static constexpr double rampTolerance = 2e-5;

    TestProcessor owner;
    juce::AudioProcessorValueTreeState state { createValueTreeState (owner) };
    juce::AudioParameterFloat* gain = getFloatParameter (state, makeStemParameterId (StemProperties::Instrument::Vocal, StemParameterKind::Gain));
    juce::AudioParameterBool* onOff = getBoolParameter (state, makeStemParameterId (StemProperties::Instrument::Vocal, StemParameterKind::OnOff));
    GainProcessor node { gain, onOff };
    juce::MidiBuffer midi;
};

TEST_F (GainNode, IsAStereoNodeWithoutMidiEditorProgramsOrTail)
{
    EXPECT_EQ (node.getName(), "Gain");
    ASSERT_EQ (node.getBusCount (true), 1);
    ASSERT_EQ (node.getBusCount (false), 1);
    EXPECT_EQ (node.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (node.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (node.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (node.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (node.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (node.getBus (false, 0)->isEnabled());
    EXPECT_EQ (node.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (node.acceptsMidi());
    EXPECT_FALSE (node.producesMidi());
    EXPECT_FALSE (node.hasEditor());
    EXPECT_EQ (node.createEditor(), nullptr);
    EXPECT_EQ (node.getNumPrograms(), 0);
    EXPECT_EQ (node.getLatencySamples(), 0);
}

TEST_F (GainNode, FirstBlockFadesInOverAtMost32Samples)
{
    expectGains (process (20), ramp (0.0, 1.0, 20), rampTolerance);
    expectGains (process (20), ramp (1.0, 1.0, 20), 0.0);

    GainProcessor fresh { gain, onOff };
    juce::AudioBuffer<float> block = makeBlock (100);
    fresh.processBlock (block, midi);
    expectGains (block, ramp (0.0, 1.0, 100), rampTolerance);
}

TEST_F (GainNode, ChangeRampsOverTheWholeOfAShortBlockAndHoldsAfterwards)
{
    process (64);
    setOn (false);

    // Sample k of a 20-sample block gets 1 - k/20; the next block is silent throughout.
    expectGains (process (20), [] (int k) { return 1.0 - k / 20.0; }, rampTolerance);

    const auto after = process (20);
    for (int channel = 0; channel < 2; ++channel)
        for (int sample = 0; sample < 20; ++sample)
            EXPECT_EQ (after.getSample (channel, sample), 0.0f);
}

TEST_F (GainNode, ChangeRampsOver32SamplesOfALongBlock)
{
    process (64);
    setGain (6.0f);
    const double plusSix = std::pow (10.0, 6.0 / 20.0); // 1.995
    expectGains (process (100), ramp (1.0, plusSix, 100), rampTolerance);
    expectGains (process (100), ramp (plusSix, plusSix, 100), 1e-6);
}

TEST_F (GainNode, LevelsAtAndAroundTheSilenceThreshold)
{
    struct Case
    {
        float dB;
        double gain;
        double tolerance;
    };

    const Case cases[] = {
        { 0.0f, 1.0, 0.0 },
        { 6.0f, std::pow (10.0, 0.3), 1e-6 },
        { -20.0f, 0.1, 1e-7 },
        { -99.9f, std::pow (10.0, -4.995), 1e-10 },
        { -100.0f, 0.0, 0.0 },
        { -100.5f, 0.0, 0.0 },
        { -120.0f, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dB);
        setGain (c.dB);
        GainProcessor fresh { gain, onOff };
        juce::AudioBuffer<float> first = makeBlock (32);
        fresh.processBlock (first, midi);

        // The parameter may store a neighbour of -100 after its normalised round trip; the node must
        // still silence whatever the parameter holds at or below the threshold.
        if (c.dB <= -100.0f)
        {
            ASSERT_LE (gain->get(), -100.0f);
        }

        juce::AudioBuffer<float> steady = makeBlock (64);
        fresh.processBlock (steady, midi);
        expectGains (steady, [&] (int) { return c.gain; }, c.tolerance);
    }
}

TEST_F (GainNode, OffIsSilentWhateverTheLevelAndOnRampsBackUp)
{
    setGain (6.0f);
    setOn (false);
    expectGains (process (48), ramp (0.0, 0.0, 48), 0.0);
    expectGains (process (48), ramp (0.0, 0.0, 48), 0.0);

    setOn (true);
    setGain (0.0f);
    expectGains (process (48), ramp (0.0, 1.0, 48), rampTolerance);
}

TEST_F (GainNode, BufferFlaggedClearIsLeftAloneButTheTargetMoves)
{
    process (64);
    setOn (false);

    juce::AudioBuffer<float> silent (2, 64);
    silent.clear();
    node.processBlock (silent, midi);
    EXPECT_TRUE (silent.hasBeenCleared());

    // The ramp to silence happened during the clear block: the next one is silent from its start.
    expectGains (process (64), ramp (0.0, 0.0, 64), 0.0);
}

TEST_F (GainNode, EmptyBlockChangesNothingButTheTarget)
{
    process (64);
    setOn (false);
    juce::AudioBuffer<float> empty (2, 0);
    node.processBlock (empty, midi);
    expectGains (process (64), ramp (0.0, 0.0, 64), 0.0);
}

TEST (GainNodeWithoutParameters, PassesAtUnityAfterFadingIn)
{
    GainProcessor node { nullptr, nullptr };
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (1, 40);

    for (int pass = 0; pass < 2; ++pass)
    {
        for (int sample = 0; sample < 40; ++sample)
            block.setSample (0, sample, 1.0f);

        node.processBlock (block, midi);

        for (int sample = 0; sample < 40; ++sample)
            EXPECT_NEAR (block.getSample (0, sample), pass == 0 && sample < 32 ? sample / 32.0 : 1.0, 1e-6);
    }
}
} // namespace
