/*
 * Tests the pieces that connect the Focus EQ engine to a JUCE processor: the mapping of host
 * types, the reading of the frame parameters from a parameter tree, and the engine running on
 * both. A small processor with the same buses and parameters takes the node's place. The engine
 * tests choose a bus layout, prepare the engine with it and then push blocks through a buffer that
 * is processed in place.
 */
#include "AudioProcessorBindings.h"
#include "FocusEqTestHelpers.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{
using focustest::HostType;

// A node shaped like the Focus EQ's: "Input", "Output" and "InvOut", all stereo, with the six frame
// parameters in a tree of its own.
class FocusNodeLikeProcessor final : public TestProcessor
{
public:
    FocusNodeLikeProcessor()
        : TestProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("InvOut", juce::AudioChannelSet::stereo(), true)),
          state (*this, nullptr, "PARAMETERS", makeLayout())
    {
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        // 20 Hz to 20 kHz with 1 kHz at the middle.
        juce::NormalisableRange<float> frequencies (20.0f, 20000.0f);
        // The skew bends the range so that the normalised value 0.5 means 1 kHz. Conversions
        // therefore go through a power function, and a value set in Hz comes back only
        // approximately.
        frequencies.setSkewForCentre (1000.0f);
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        // The defaults are crossed, low at 20 kHz above high at 20 Hz and left at 1 to the right
        // of right at -1, so an untouched tree describes no frame. The mono test relies on this.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "FreqLow", 1 }, "FrequencyRangeLow", frequencies, 20000.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "FreqHigh", 1 }, "FrequencyRangeHigh", frequencies, 20.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "AzimuthLeft", 1 }, "AzimuthRangeLeft", -1.0f, 1.0f, 1.0f));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "AzimuthRight", 1 }, "AzimuthRangeRight", -1.0f, 1.0f, -1.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "Invert", 1 }, "InvertEq", false));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "Bypass", 1 }, "EqEnabled", true));
        return layout;
    }

    // Takes the value in the parameter's own unit and normalises it, since setValueNotifyingHost
    // expects 0 to 1: an azimuth of -0.25 in -1 to 1 is passed on as 0.375. The id must be one
    // from the layout, because the pointer is used unchecked.
    void set (const char* id, float value)
    {
        auto* parameter = state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const juce::String getName() const override { return "Focus"; }

    juce::AudioProcessorValueTreeState state;
};

TEST (FocusEqHostType, OnlyGenericCubaseAndNuendoFallUnderTheLockRule)
{
    using T = juce::PluginHostType;
    // Numbered Cubase versions, bridged or not, count as other, while Nuendo matches in both its
    // numbered and its generic form.
    const struct
    {
        T::HostType type;
        HostType expected;
    } cases[] = {
        { T::SteinbergCubaseGeneric, HostType::genericCubase }, { T::SteinbergCubase10_5, HostType::other },
        { T::SteinbergCubase5Bridged, HostType::other },        { T::SteinbergNuendo3, HostType::nuendo },
        { T::SteinbergNuendoGeneric, HostType::nuendo },        { T::SteinbergWavelabGeneric, HostType::other },
        { T::AbletonLiveGeneric, HostType::other },             { T::UnknownHost, HostType::other },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toFocusEqHostType (c.type), c.expected) << int (c.type);
}

TEST (ValueTreeFrameParameters, ReadsTheSixFrameParametersAsFloats)
{
    FocusNodeLikeProcessor processor;
    ValueTreeFrameParameters parameters (processor.state);

    const auto defaults = parameters.getValues();
    EXPECT_EQ (defaults.freqLow, 20000.0f);
    EXPECT_EQ (defaults.freqHigh, 20.0f);
    EXPECT_EQ (defaults.azimuthLeft, 1.0f);
    EXPECT_EQ (defaults.azimuthRight, -1.0f);
    EXPECT_EQ (defaults.invert, 0.0f);
    EXPECT_EQ (defaults.bypass, 1.0f);
    // The limit is the upper end of the parameter's range, not its current value, which is still
    // 20 Hz here.
    EXPECT_EQ (parameters.getFreqHighLimit(), 20000.0f);

    processor.set ("FreqLow", 200.0f);
    processor.set ("FreqHigh", 4000.0f);
    processor.set ("AzimuthLeft", -0.25f);
    processor.set ("AzimuthRight", 0.5f);
    processor.set ("Invert", 1.0f);
    processor.set ("Bypass", 0.0f);
    const auto values = parameters.getValues();
    // The frequencies have gone to the skewed 0 to 1 range and back in float, hence tolerances;
    // the two switches are exactly 0 or 1.
    EXPECT_NEAR (values.freqLow, 200.0f, 0.01f);
    EXPECT_NEAR (values.freqHigh, 4000.0f, 0.1f);
    EXPECT_NEAR (values.azimuthLeft, -0.25f, 1e-6f);
    EXPECT_NEAR (values.azimuthRight, 0.5f, 1e-6f);
    EXPECT_EQ (values.invert, 1.0f);
    EXPECT_EQ (values.bypass, 0.0f);
}

TEST (ValueTreeFrameParameters, NamesAMissingOrMistypedParameter)
{
    // A tree with the other parameters but "Invert" as a float.
    struct Mistyped final : TestProcessor
    {
        Mistyped() : state (*this, nullptr, "PARAMETERS", makeLayout()) {}
        static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            // "Bypass" is absent as well, yet the message expected below names "Invert", so the
            // test also pins down which of the two is reported first.
            for (const char* id : { "FreqLow", "FreqHigh", "AzimuthLeft", "AzimuthRight", "Invert" })
                layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.0f));
            return layout;
        }
        const juce::String getName() const override { return {}; }
        juce::AudioProcessorValueTreeState state;
    } processor;

    try
    {
        ValueTreeFrameParameters parameters (processor.state);
        // Without this line a constructor that accepts the tree would let the test pass unnoticed.
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "The parameter tree has no Focus EQ parameter \"Invert\"");
    }
}

// The member order matters: the node and the parameters are built from the processor, so they
// follow it, and the engine comes last so that it is destroyed before the objects it was given.
class EngineOnAProcessor : public ::testing::Test
{
protected:
    void prepare (const juce::AudioProcessor::BusesLayout& layout)
    {
        // The layout is applied before the engine exists, so that it is built and prepared with
        // the channel counts under test.
        ASSERT_TRUE (processor.setBusesLayout (layout));
        engine = std::make_unique<StereoSeparationProcessorImpl> (node, parameters);
        engine->prepareToPlay (48000.0, 512);
    }

    static juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out, juce::AudioChannelSet inverted)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        // A disabled set still takes its place in the list, as a bus without channels, so the
        // layout always has one input and two output buses.
        l.outputBuses.add (inverted);
        return l;
    }

    FocusNodeLikeProcessor processor;
    AudioProcessorNode node { processor };
    ValueTreeFrameParameters parameters { processor.state };
    std::unique_ptr<StereoSeparationProcessorImpl> engine;
};

TEST_F (EngineOnAProcessor, ReportsItsLatencyToTheProcessor)
{
    prepare (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    EXPECT_EQ (processor.getLatencySamples(), 4096);
    EXPECT_EQ (node.getHostType(), HostType::other); // a test program is no Steinberg host
}

TEST_F (EngineOnAProcessor, MonoInputFeedsBothOutputChannels)
{
    prepare (layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    ASSERT_EQ (processor.getTotalNumInputChannels(), 1);

    // Channels 0 and 1 carry the output and 2 and 3 the inverted output; the mono input arrives in
    // channel 0 alone.
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    std::vector<float> input;
    std::vector<float> left;
    std::vector<float> right;
    // 12 blocks of 512 give 6144 samples, which leaves 2048 to compare once the latency of 4096
    // has passed.
    for (int block = 0; block < 12; ++block)
    {
        buffer.clear();
        for (int i = 0; i < 512; ++i)
        {
            // The phase runs on across blocks (block 1 starts at sample 512), so a block that is
            // lost or swapped shows up in the comparison.
            const float x = std::sin (0.01f * float (block * 512 + i));
            buffer.setSample (0, i, x);
            input.push_back (x);
        }
        engine->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
            ASSERT_EQ (buffer.getSample (2, i), 0.0f); // no frame: the inverted output is silent
        }
    }
    // Output sample 4096 is the first with an input counterpart, input sample 0. Equality is exact
    // because without a frame the signal is only delayed.
    for (size_t i = 4096; i < input.size(); ++i)
    {
        ASSERT_EQ (left[i], input[i - 4096]) << i;
        ASSERT_EQ (right[i], input[i - 4096]) << i;
    }
}

TEST_F (EngineOnAProcessor, WorksWithTheInvertedOutputSwitchedOff)
{
    prepare (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled()));
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);
    processor.set ("FreqLow", 200.0f);
    processor.set ("FreqHigh", 4000.0f);
    processor.set ("AzimuthLeft", -0.5f);
    processor.set ("AzimuthRight", 0.5f);

    // The buffer has just the two main output channels, as the disabled bus adds none.
    juce::AudioBuffer<float> buffer (2, 2000); // longer than prepared, too
    juce::MidiBuffer midi;
    // Ten passes make 20000 samples, far beyond the latency, so the last one holds real output for
    // the check at the end.
    for (int pass = 0; pass < 10; ++pass)
    {
        // The second channel runs 7 samples ahead of the first, so the two channels differ.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 2000; ++i)
                buffer.setSample (c, i, std::sin (0.05f * float (i + 7 * c)));
        ASSERT_NO_THROW (engine->processBlock (buffer, midi));
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 2000), 0.0f);
}
} // namespace
