/*
 * Pins down the parameter set that hosts and saved projects depend on: ids, names, order, ranges,
 * defaults and version hints, along with the mapping between normalised values and frequencies.
 * The expected values are written out or worked out in double precision here instead of being read
 * from the code under test, so a change there shows up as a mismatch. Each fixture test gets a
 * fresh processor and parameter state, which it examines through the host's list, the state or the
 * typed lookups.
 */
#include "Parameters.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
enum class Type
{
    Float,
    Bool
};

enum class Skew
{
    Linear,
    Frequency
};

// One expected parameter; its position in the table is its host index. The rows are filled in by
// position, so the order of these fields matters. For switches the range and skew are placeholders
// that no test compares.
struct Row
{
    const char* id;
    const char* name;
    Type type;
    float minimum, maximum;
    Skew skew;
    float defaultValue; // 0 or 1 for switches
};

// The parameter set in host order, as hosts and saved projects know it.
const Row parameterTable[] = {
    { "FreqLow", "FrequencyRangeLow", Type::Float, 20.0f, 20000.0f, Skew::Frequency, 20000.0f },
    { "FreqHigh", "FrequencyRangeHigh", Type::Float, 20.0f, 20000.0f, Skew::Frequency, 20.0f },
    { "AzimuthLeft", "AzimuthRangeLeft", Type::Float, -1.0f, 1.0f, Skew::Linear, 1.0f },
    { "AzimuthRight", "AzimuthRangeRight", Type::Float, -1.0f, 1.0f, Skew::Linear, -1.0f },
    { "Invert", "InvertEq", Type::Bool, 0, 1, Skew::Linear, 0 },
    { "Bypass", "EqEnabled", Type::Bool, 0, 1, Skew::Linear, 1 },
    { "StemsVocalGain", "Vocal Gain", Type::Float, -120.0f, 6.0f, Skew::Linear, 0.0f },
    { "StemsBassGain", "Bass Gain", Type::Float, -120.0f, 6.0f, Skew::Linear, 0.0f },
    { "StemsDrumsGain", "Drums Gain", Type::Float, -120.0f, 6.0f, Skew::Linear, 0.0f },
    { "StemsOtherGain", "Other Gain", Type::Float, -120.0f, 6.0f, Skew::Linear, 0.0f },
    { "StemsVocalIsolation", "Vocal Isolation", Type::Float, 0.0f, 1.0f, Skew::Linear, 0.0f },
    { "StemsBassIsolation", "Bass  Isolation", Type::Float, 0.0f, 1.0f, Skew::Linear, 0.0f },
    { "StemsDrumsIsolation", "Drums Isolation", Type::Float, 0.0f, 1.0f, Skew::Linear, 0.0f },
    { "StemsOtherIsolation", "Other Isolation", Type::Float, 0.0f, 1.0f, Skew::Linear, 0.0f },
    { "StemsVocalOnOff", "Vocal OnOff", Type::Bool, 0, 1, Skew::Linear, 1 },
    { "StemsBassOnOff", "Bass OnOff", Type::Bool, 0, 1, Skew::Linear, 1 },
    { "StemsDrumsOnOff", "Drums OnOff", Type::Bool, 0, 1, Skew::Linear, 1 },
    { "StemsOtherOnOff", "Other OnOff", Type::Bool, 0, 1, Skew::Linear, 1 },
};

// The skew for a centre of 1000 Hz in double precision, independent of the framework.
const double frequencySkew = std::log (0.5) / std::log ((1000.0 - 20.0) / (20000.0 - 20.0));

// Maps a proportion of the slider's travel to Hz. At 0.5 the exponent becomes ln (980 / 19980),
// which gives 20 + 980 = 1000 Hz; at 0.25 it is twice that, which gives about 68 Hz.
double frequencyFromProportion (double proportion)
{
    return 20.0 + (20000.0 - 20.0) * std::exp (std::log (proportion) / frequencySkew);
}

class ParameterSet : public ::testing::Test
{
protected:
    // Declared before the state, which is built on it, so it is also destroyed after it.
    TestProcessor processor;
    juce::AudioProcessorValueTreeState state { createValueTreeState (processor) };
};

TEST_F (ParameterSet, HostSeesTheEighteenParametersInTableOrder)
{
    EXPECT_EQ (state.state.getType().toString(), "PARAMETERS");
    EXPECT_EQ (state.undoManager, nullptr);

    const auto& parameters = processor.getParameters();
    // An assertion rather than an expectation, because the loop indexes the table by the
    // processor's count and would read past its end if there were more parameters than rows.
    ASSERT_EQ (parameters.size(), int (std::size (parameterTable)));

    for (int index = 0; index < parameters.size(); ++index)
    {
        SCOPED_TRACE (index);
        const auto& row = parameterTable[index];
        // The host's list holds base class pointers; the id and version hint exist only from this
        // class on.
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), index);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // The length limit is far above any name here, so nothing is cut off. The comparison is
        // exact, down to the two spaces in the Bass isolation name.
        EXPECT_EQ (parameter->getName (1024), row.name);
        // Looking the id up in the state must lead to the very object the host sees, not to
        // another one with equal settings.
        EXPECT_EQ (state.getParameter (row.id), parameter);

        // The framework's default attributes throughout.
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());

        if (row.type == Type::Bool)
        {
            auto* onOff = dynamic_cast<juce::AudioParameterBool*> (parameter);
            ASSERT_NE (onOff, nullptr);
            EXPECT_EQ (onOff->get(), row.defaultValue != 0);
            // The cast is needed because the derived class makes getDefaultValue private while the
            // base class leaves it public. A switch's normalised default is simply 0 or 1, so it
            // can be compared exactly.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (onOff)->getDefaultValue(), row.defaultValue);
            // The remaining checks concern a range, which a switch does not have.
            continue;
        }

        auto* value = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->range.start, row.minimum);
        EXPECT_EQ (value->range.end, row.maximum);
        // An interval of zero means that values are not snapped to steps.
        EXPECT_EQ (value->range.interval, 0.0f);
        EXPECT_FALSE (value->range.symmetricSkew);
        EXPECT_EQ (value->get(), row.defaultValue);
        // The stored default is normalised; back in the range it is within float rounding (the range
        // spans at most 20000, so 2e-3 is about 16 ulps of 20000).
        EXPECT_NEAR (value->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (value)->getDefaultValue()), row.defaultValue, 2e-3f);

        if (row.skew == Skew::Linear)
            EXPECT_EQ (value->range.skew, 1.0f);
        else
            EXPECT_NEAR (value->range.skew, frequencySkew, 1e-6); // a few float ulps of 0.23
    }
}

TEST_F (ParameterSet, DefaultsMeanNoFrameAndEveryStemOnAtUnityWithoutIsolation)
{
    // The default bounds are crossed, with low at 20000 over high at 20 and left at 1 over right
    // at -1, so no value can lie between them.
    EXPECT_GT (getFloatParameter (state, ParameterIds::freqLow)->get(), getFloatParameter (state, ParameterIds::freqHigh)->get());
    EXPECT_GT (getFloatParameter (state, ParameterIds::azimuthLeft)->get(), getFloatParameter (state, ParameterIds::azimuthRight)->get());
    EXPECT_FALSE (getBoolParameter (state, ParameterIds::invert)->get());
    EXPECT_TRUE (getBoolParameter (state, ParameterIds::bypass)->get());

    for (const auto stem : StemProperties::allInstruments)
    {
        EXPECT_TRUE (getBoolParameter (state, makeStemParameterId (stem, StemParameterKind::OnOff))->get());
        // The gain is in decibels, so zero is unity; for the isolation below, zero is the bottom
        // of its range.
        EXPECT_EQ (getFloatParameter (state, makeStemParameterId (stem, StemParameterKind::Gain))->get(), 0.0f);
        EXPECT_EQ (getFloatParameter (state, makeStemParameterId (stem, StemParameterKind::Isolation))->get(), 0.0f);
    }
}

TEST_F (ParameterSet, TypedLookupsAreNullForTheOtherTypeOrAnUnknownId)
{
    EXPECT_NE (getFloatParameter (state, ParameterIds::freqLow), nullptr);
    EXPECT_NE (getBoolParameter (state, ParameterIds::invert), nullptr);
    // The id exists, but it belongs to a switch: a lookup of the wrong type has to give null
    // instead of a badly cast pointer.
    EXPECT_EQ (getFloatParameter (state, ParameterIds::invert), nullptr);
    EXPECT_EQ (getBoolParameter (state, ParameterIds::freqLow), nullptr);
    EXPECT_EQ (getFloatParameter (state, juce::ParameterID { "StemsUnknownGain", 1 }), nullptr);
    EXPECT_EQ (getBoolParameter (state, juce::ParameterID { "StemsUnknownOnOff", 1 }), nullptr);
}

TEST (StemParameterIds, AreStemsThenStemNameThenKindName)
{
    struct Case
    {
        // Plain integers, so that the table can also hold indices outside the enums, such as -1
        // and 4.
        int stem, kind;
        const char* id;
    };

    // Stem 1 is Bass and kind 2 is Isolation, hence StemsBassIsolation. Each half falls back to
    // Unknown on its own: stem 0 with kind 3 keeps the stem's name and gives StemsVocalUnknown.
    const Case cases[] = {
        { 0, 1, "StemsVocalGain" },
        { 1, 2, "StemsBassIsolation" },
        { 2, 0, "StemsDrumsOnOff" },
        { 3, 0, "StemsOtherOnOff" },
        { 4, 0, "StemsUnknownOnOff" },
        { -1, 1, "StemsUnknownGain" },
        { 0, 3, "StemsVocalUnknown" },
        { 7, -2, "StemsUnknownUnknown" },
    };

    for (const auto& c : cases)
    {
        const auto id = makeStemParameterId (c.stem, c.kind);
        EXPECT_EQ (id.getParamID(), c.id);
        EXPECT_EQ (id.getVersionHint(), 1);
    }

    // The enum form must agree with the integer pair 1, 2 from the table.
    EXPECT_EQ (makeStemParameterId (StemProperties::Instrument::Bass, StemParameterKind::Isolation).getParamID(), "StemsBassIsolation");
    EXPECT_EQ (getStemName (static_cast<StemProperties::Instrument> (4)), "Unknown");
    EXPECT_EQ (getStemParameterKindName (static_cast<StemParameterKind> (3)), "Unknown");
}

TEST (FrameParameterIds, AreVersionOne)
{
    for (const auto* id : { &ParameterIds::freqLow, &ParameterIds::freqHigh, &ParameterIds::azimuthLeft,
                            &ParameterIds::azimuthRight, &ParameterIds::invert, &ParameterIds::bypass })
        EXPECT_EQ (id->getVersionHint(), 1);
}

TEST (FrequencyRange, MiddleOfTheNormalisedRangeIsOneKilohertz)
{
    const auto range = makeFrequencyParameterRange();
    EXPECT_EQ (range.start, float (minFrequency.get()));
    EXPECT_EQ (range.end, float (maxFrequency.get()));
    EXPECT_EQ (minFrequency, Frequency (20.0));
    EXPECT_EQ (maxFrequency, Frequency (20000.0));

    // The ends are exact whatever the skew, because proportion 0 adds nothing to the start and
    // proportion 1 adds the full width of 19980.
    EXPECT_EQ (range.convertFrom0to1 (0.0f), 20.0f);
    EXPECT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);

    // The mapping is float throughout: the skew carries a relative error of a few 1e-7, amplified by
    // |ln (980 / 19980)| ~ 3 in the power, so 1000 Hz comes back within about 1e-6 relative; 1e-2 Hz
    // and 1e-5 of the proportion leave room for the framework's own rounding.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 1000.0f, 1e-2f);
    EXPECT_NEAR (range.convertTo0to1 (1000.0f), 0.5f, 1e-5f);

    // The tolerance is relative: 1e-2 Hz around 1000 Hz, but only about 2e-4 Hz near the bottom,
    // where a proportion of 0.01 still lies within a thousandth of a hertz of 20.
    for (const double proportion : { 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99 })
        EXPECT_NEAR (range.convertFrom0to1 (float (proportion)), frequencyFromProportion (proportion),
                     frequencyFromProportion (proportion) * 1e-5)
            << proportion;
}

TEST (FrequencyType, ReadsBackItsValueFromADoubleOrAnUnsignedCount)
{
    // 23.4375 is 23 + 7/16 and therefore exact in binary, so reading it back can be compared
    // without a tolerance.
    EXPECT_EQ (Frequency (23.4375).get(), 23.4375);
    EXPECT_EQ (Frequency (44100u).get(), 44100.0);
    // A size_t must be accepted as readily as the unsigned int above, without an ambiguous choice
    // of constructor.
    EXPECT_EQ (static_cast<double> (Frequency (size_t (48000))), 48000.0);
    EXPECT_LT (Frequency (20.0), Frequency (20000.0));
}
} // namespace
