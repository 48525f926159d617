#include "AzimuthEstimator.h"
#include "FrequencyAzimuthSeparator.h"
#include "MonoAmplitudeEstimator.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
using namespace tavrin;
using tavrin::testing::expectPreconditionFailure;

constexpr double pi = 3.14159265358979323846;

// The gain shape written out again in double precision, from its description: 0 dB inside [a, b),
// a raised cosine in dB over [a - t, a) and [b, b + t), -att beyond; inverted 1 - g.
double referenceGain (double x, double a, double b, double att, double t, bool inverted)
{
    double db = -att;
    if (x >= a && x < b)
        db = 0.0;
    else if (t > 0.0 && x >= a - t && x < a)
        db = -att / 2.0 * (1.0 - std::cos (pi * (a - x) / t));
    else if (t > 0.0 && x >= b && x < b + t)
        db = -att / 2.0 * (1.0 - std::cos (pi * (x - b) / t));
    const double g = std::pow (10.0, db / 20.0);
    return inverted ? 1.0 - g : g;
}

// Two channels of random bins with independent magnitudes and phases, so that the azimuths spread
// over the whole of [-1, 1].
ComplexAudioBlock randomSpectrum (size_t numBins, unsigned seed)
{
    ComplexAudioBlock spectrum (2, numBins);
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> magnitude (0.0f, 1.0f);
    std::uniform_real_distribution<float> phase (-3.14159f, 3.14159f);
    for (size_t c = 0; c < 2; ++c)
        for (size_t k = 0; k < numBins; ++k)
        {
            const auto bin = std::polar (magnitude (engine), phase (engine));
            spectrum.getChannel (c).re (k) = bin.real();
            spectrum.getChannel (c).im (k) = bin.imag();
        }
    return spectrum;
}

std::complex<double> binOf (const ComplexAudioBlockView<float>& spectrum, size_t channel, size_t k)
{
    return { spectrum.getChannel (channel).re (k), spectrum.getChannel (channel).im (k) };
}

class SeparatorAt48k : public ::testing::Test
{
protected:
    void SetUp() override
    {
        separator.prepare ({ 48000.0f, 4096 });
        output.resize (2, numBins);
    }

    // The setting of the Focus EQ engine.
    void useEngineShape()
    {
        separator.getGainShape().setAttenuation (30.0f);
        separator.getGainShape().setTransitionLength (0.25f);
    }

    void process (const ComplexAudioBlock& input) { separator.process (ComplexAudioBlockView<const float> (input), output); }

    static constexpr size_t numBins = 2049;
    FrequencyAzimuthSeparator separator;
    ComplexAudioBlock output;
};

TEST_F (SeparatorAt48k, PlacesTheBinsOnTheirCentreFrequencies)
{
    const auto frequencies = separator.getFrequencies();
    ASSERT_EQ (frequencies.size(), numBins);
    EXPECT_EQ (frequencies[0], 0.0f);
    EXPECT_EQ (frequencies[1], 11.71875f);
    EXPECT_EQ (frequencies[2048], 24000.0f);
    EXPECT_EQ (separator.getFrequencyRange().start, 0.0f);
    EXPECT_EQ (separator.getFrequencyRange().end, 24000.0f);
}

TEST_F (SeparatorAt48k, EachBinLeavesWithItsOwnMagnitudesAndPhasesScaledByItsGain)
{
    useEngineShape();
    const auto input = randomSpectrum (numBins, 7);

    for (bool inverted : { false, true })
    {
        SCOPED_TRACE (inverted);
        separator.setRanges ({ 1000.0f, 5000.0f }, { -0.3f, 0.4f });
        separator.setInvert (inverted);
        process (input);

        for (size_t k = 0; k < numBins; ++k)
        {
            const auto left = binOf (input, 0, k);
            const auto right = binOf (input, 1, k);
            const double azimuth = std::atan2 (std::abs (right), std::abs (left)) * 4.0 / pi - 1.0;
            const double frequency = double (k) * 48000.0 / 4096.0;
            const bool inBand = frequency >= 1000.0 && frequency < 5000.0;
            const double gain = inBand ? referenceGain (azimuth, -0.3, 0.4, 30.0, 0.25, inverted) : (inverted ? 1.0 : 0.0);

            // The steepest ramp moves 188 dB per unit of azimuth, so the float azimuth (good to ~2e-7)
            // moves the gain by at most ~5e-6 relative; the re-panning adds a few float roundings.
            const double tolerance = 2e-5 * (std::abs (left) + std::abs (right)) + 1e-7;
            ASSERT_NEAR (std::abs (binOf (output, 0, k) - gain * left), 0.0, tolerance) << k;
            ASSERT_NEAR (std::abs (binOf (output, 1, k) - gain * right), 0.0, tolerance) << k;
        }
    }
}

// The re-panning written out in double precision as the separator describes it: the gained amplitude
// g A put back at theta = (azimuth + 1) pi/4 (cos to the left, sin to the right), each channel with
// the phase of its input bin.
std::complex<double> referenceRepanned (std::complex<double> left, std::complex<double> right, double gain, size_t channel)
{
    const double l = std::abs (left), r = std::abs (right);
    const double azimuth = std::atan2 (r, l) * 4.0 / pi - 1.0;
    const double theta = (azimuth + 1.0) * 0.5 * (pi / 2.0);
    const double amplitude = gain * std::sqrt (l * l + r * r);
    const auto bin = channel == 0 ? left : right;
    const double magnitude = amplitude * (channel == 0 ? std::cos (theta) : std::sin (theta));
    return std::polar (magnitude, std::arg (bin));
}

// A table of awkward bins (silent, one-sided, nearly one-sided, equal, large, tiny, on the axes) and a
// sweep of the azimuth over [-1, 1] that crosses the frame's ramps, inside and outside the band,
// plain and inverted: every output bin must be the re-panning formula's, evaluated in double precision.
TEST_F (SeparatorAt48k, OutputIsTheRepanningFormulaInDoublePrecision)
{
    using Bin = std::complex<double>;
    const std::vector<std::pair<Bin, Bin>> table {
        { { 0.0, 0.0 }, { 0.0, 0.0 } },          { { 0.5, -0.25 }, { 0.0, 0.0 } },     { { 0.0, 0.0 }, { -0.3, 0.7 } },
        { { 1.0, 0.0 }, { 1.0, 0.0 } },          { { 0.0, 1.0 }, { -1.0, 0.0 } },      { { 1e-20, 0.0 }, { 0.5, 0.5 } },
        { { 3.0, 4.0 }, { 1e-3, 0.0 } },         { { 1e3, -2e3 }, { 5e2, 1e2 } },      { { -0.7, 0.0 }, { 0.0, -0.7 } },
        { { 1e-30, -1e-30 }, { 2e-30, 0.0 } },   { { 0.0, -1e-7 }, { 0.0, 0.0 } },     { { 0.25, 0.25 }, { 0.25, -0.25 } },
    };

    ComplexAudioBlock input (2, numBins);
    input.clear();
    const auto put = [&] (size_t k, Bin left, Bin right)
    {
        input.getChannel (0).re (k) = float (left.real());
        input.getChannel (0).im (k) = float (left.imag());
        input.getChannel (1).re (k) = float (right.real());
        input.getChannel (1).im (k) = float (right.imag());
    };
    // The table below, inside and above the band [1000, 5000) Hz (bins 86 to 426).
    for (size_t i = 0; i < table.size(); ++i)
        for (const size_t first : { size_t (10), size_t (100), size_t (1000) })
            put (first + i, table[i].first, table[i].second);
    // Azimuths from -1 to 1 across bins 200 to 1000, with a phase that turns.
    for (size_t k = 200; k < 1000; ++k)
    {
        const double alpha = double (k - 200) / 799.0 * pi / 2.0;
        put (k, std::polar (0.8 * std::cos (alpha), 0.01 * double (k)), std::polar (0.8 * std::sin (alpha), -0.02 * double (k)));
    }

    useEngineShape();
    for (const bool fullBand : { true, false })
    {
        for (const bool inverted : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << "full band " << fullBand << ", inverted " << inverted);
            const double low = fullBand ? 0.0 : 1000.0, high = fullBand ? 24000.0 : 5000.0;
            separator.setRanges ({ float (low), float (high) }, { -0.3f, 0.4f });
            separator.setInvert (inverted);
            process (input);

            for (size_t k = 0; k < numBins; ++k)
            {
                const auto left = binOf (input, 0, k), right = binOf (input, 1, k);
                const double frequency = double (k) * 48000.0 / 4096.0;
                const bool inBand = frequency >= low && frequency < high;
                const double azimuth = std::atan2 (std::abs (right), std::abs (left)) * 4.0 / pi - 1.0;
                const auto gainAt = [&] (double x)
                { return inBand ? referenceGain (x, -0.3, 0.4, 30.0, 0.25, inverted) : (inverted ? 1.0 : 0.0); };

                // The float azimuth is off by a few 1e-7 (atan2f, the scaling and the offset), which moves
                // the gain by its slope there (up to 22 per unit on the engine's ramps); the float gain
                // and the scaled bin add a few float roundings (1e-6 relative covers them). Below 1e-19
                // the float squares of the magnitudes underflow and the bin takes the azimuth of
                // silence: any gain is right there.
                const double slope = std::abs (gainAt (azimuth + 1e-6) - gainAt (azimuth - 1e-6)) / 2e-6;
                const double amplitude = std::hypot (std::abs (left), std::abs (right));
                const double tolerance = amplitude * (1e-6 + slope * 5e-7) + 1e-19;
                for (size_t c = 0; c < 2; ++c)
                {
                    const auto expected = referenceRepanned (left, right, gainAt (azimuth), c);
                    ASSERT_LE (std::abs (binOf (output, c, k) - expected), tolerance) << "bin " << k << ", channel " << c;
                }
            }
        }
    }
}

TEST_F (SeparatorAt48k, FullBandFramePassesEveryBinBelowNyquist)
{
    const auto input = randomSpectrum (numBins, 11);
    separator.setRanges ({ 0.0f, 24000.0f }, { -1.0f, 1.0f });
    process (input);

    for (size_t k = 0; k + 1 < numBins; ++k)
        for (size_t c = 0; c < 2; ++c)
            ASSERT_NEAR (std::abs (binOf (output, c, k) - binOf (input, c, k)), 0.0, 1e-6) << k;
    // The Nyquist bin is the range's end, which is excluded.
    EXPECT_EQ (std::abs (binOf (output, 0, numBins - 1)), 0.0);
    EXPECT_EQ (std::abs (binOf (output, 1, numBins - 1)), 0.0);
}

TEST_F (SeparatorAt48k, InvertedFrameGainsAtTheCentreFarOutsideAndOutsideTheBand)
{
    useEngineShape();
    separator.setRanges ({ 1000.0f, 2000.0f }, { -0.2f, 0.2f });
    separator.setInvert (true);

    // Bin 100 (1171.875 Hz) in the centre (equal channels), bin 120 left only, bin 300 (3515.625 Hz) centre.
    ComplexAudioBlock input (2, numBins);
    input.clear();
    input.getChannel (0).re (100) = 1.0f;
    input.getChannel (1).re (100) = 1.0f;
    input.getChannel (0).re (120) = 1.0f;
    input.getChannel (0).re (300) = 1.0f;
    input.getChannel (1).re (300) = 1.0f;
    process (input);

    EXPECT_NEAR (std::abs (binOf (output, 0, 100)), 0.0, 1e-6);
    EXPECT_NEAR (std::abs (binOf (output, 0, 120)), 1.0 - std::pow (10.0, -1.5), 1e-6);
    EXPECT_NEAR (std::abs (binOf (output, 0, 300)), 1.0, 1e-6);
    EXPECT_NEAR (std::abs (binOf (output, 1, 300)), 1.0, 1e-6);
}

TEST_F (SeparatorAt48k, RejectsRangesOutsideItsLimitsAndKeepsTheOldOnes)
{
    separator.setRanges ({ 100.0f, 200.0f }, { -0.5f, 0.5f });

    const auto expectInvalid = [] (auto&& f, const char* text)
    {
        try
        {
            f();
            ADD_FAILURE() << "no exception; expected " << text;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), text);
        }
    };
    const char* frequencyText = "Frequency range must lie entirely within [0, sampleRate/2]";
    const char* azimuthText = "Azimuth range must lie entirely within [-1, 1]";
    expectInvalid ([&] { separator.setRanges ({ 0.0f, 24001.0f }, { -1.0f, 1.0f }); }, frequencyText);
    expectInvalid ([&] { separator.setRanges ({ -1.0f, 100.0f }, { -1.0f, 1.0f }); }, frequencyText);
    expectInvalid ([&] { separator.setRanges ({ 0.0f, 100.0f }, { -1.1f, 1.0f }); }, azimuthText);
    expectInvalid ([&] { separator.setRanges ({ 0.0f, 100.0f }, { -1.0f, 1.01f }); }, azimuthText);
    // Both wrong: the frequency range is reported.
    expectInvalid ([&] { separator.setRanges ({ -5.0f, 100.0f }, { -2.0f, 1.0f }); }, frequencyText);

    EXPECT_EQ (separator.getFrequencyRange().start, 100.0f);
    EXPECT_EQ (separator.getFrequencyRange().end, 200.0f);
    EXPECT_EQ (separator.getGainShape().start, -0.5f);
    EXPECT_EQ (separator.getGainShape().end, 0.5f);
}

TEST_F (SeparatorAt48k, RebuildsThePointsOnlyWhenReadAfterANewFrame)
{
    const auto input = randomSpectrum (numBins, 3);
    separator.setRanges ({ 0.0f, 24000.0f }, { -1.0f, 1.0f });
    process (input);

    const auto points = separator.getPoints();
    ASSERT_EQ (points.size(), numBins);
    const auto azimuths = separator.getAzimuths();
    const auto amplitudes = separator.getAmplitudes();
    for (size_t k = 0; k < numBins; ++k)
    {
        EXPECT_EQ (points[k].frequency, float (k) * 48000.0f / 4096.0f);
        EXPECT_EQ (points[k].azimuth, azimuths[k]);
        EXPECT_EQ (points[k].amplitude, amplitudes[k]);
        EXPECT_EQ (points[k].insideFrame, k + 1 < numBins);
    }

    // Nothing in the frame any more, but no new frame either: the second read returns the same points.
    separator.setRanges ({ 0.0f, 0.0f }, { -1.0f, 1.0f });
    EXPECT_TRUE (separator.getPoints()[5].insideFrame);

    process (input);
    EXPECT_FALSE (separator.getPoints()[5].insideFrame);
}

TEST_F (SeparatorAt48k, ChecksTheSpectrumDimensions)
{
    ComplexAudioBlock wrongBins (2, numBins - 1);
    ComplexAudioBlock oneChannel (1, numBins);
    const auto good = randomSpectrum (numBins, 1);

    expectPreconditionFailure ([&] { separator.process (ComplexAudioBlockView<const float> (wrongBins), output); },
                               "Cannot process", "input.hasDimensions (ChannelCount { 2 }, BinCount { frequencies.size() })",
                               "FrequencyAzimuthSeparator.cpp");
    expectPreconditionFailure ([&] { separator.process (ComplexAudioBlockView<const float> (good), oneChannel); },
                               "Cannot process", "output.hasDimensions (ChannelCount { 2 }, BinCount { frequencies.size() })",
                               "FrequencyAzimuthSeparator.cpp");

    FrequencyAzimuthSeparator unprepared;
    expectPreconditionFailure ([&] { unprepared.prepare ({ 0.0f, 4096 }); }, "Cannot prepare",
                               "prepareParameters.sampleRate > 0.f", "FrequencyAzimuthSeparator.cpp");
    expectPreconditionFailure ([&] { unprepared.prepare ({ std::nanf (""), 4096 }); }, "Cannot prepare",
                               "prepareParameters.sampleRate > 0.f", "FrequencyAzimuthSeparator.cpp");
}

TEST (AzimuthEstimator, MapsTheMagnitudeRatioOntoMinusOneToOne)
{
    // left, right, azimuth
    const float cases[][3] = {
        { 1.0f, 0.0f, -1.0f }, // left only
        { 0.0f, 1.0f, 1.0f },  // right only
        { 0.3f, 0.3f, 0.0f },  // centre
        { 0.0f, 0.0f, -1.0f }, // silence
        { float (std::cos (pi / 8)), float (std::sin (pi / 8)), -0.5f },
        { float (std::cos (3 * pi / 8)), float (std::sin (3 * pi / 8)), 0.5f },
    };
    const size_t n = std::size (cases);

    AudioBlock magnitudes (2, n);
    for (size_t i = 0; i < n; ++i)
    {
        magnitudes.getChannelPointer (0)[i] = cases[i][0];
        magnitudes.getChannelPointer (1)[i] = cases[i][1];
    }
    Vector<float> azimuths (n);
    AzimuthEstimator().process (magnitudes, azimuths);
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR (azimuths[i], cases[i][2], 1e-6f) << i;

    Vector<float> tooShort (n - 1);
    expectPreconditionFailure ([&] { AzimuthEstimator().process (magnitudes, tooShort); }, "Cannot process",
                               "magnitudes.hasDimensions (ChannelCount { 2 }, SampleCount { azimuths.size() })",
                               "AzimuthEstimator.cpp");
}

TEST (MonoAmplitudeEstimator, CombinesBothChannelsAndChecksItsSizes)
{
    AudioBlock magnitudes (2, 3);
    const float left[] = { 3.0f, 0.0f, 1.0f };
    const float right[] = { 4.0f, 2.0f, 1.0f };
    for (size_t i = 0; i < 3; ++i)
    {
        magnitudes.getChannelPointer (0)[i] = left[i];
        magnitudes.getChannelPointer (1)[i] = right[i];
    }

    MonoAmplitudeEstimator estimator;
    estimator.prepare (3);
    Vector<float> amplitudes (3);
    estimator.process (magnitudes, amplitudes);
    EXPECT_FLOAT_EQ (amplitudes[0], 5.0f);
    EXPECT_FLOAT_EQ (amplitudes[1], 2.0f);
    EXPECT_FLOAT_EQ (amplitudes[2], std::sqrt (2.0f));

    AudioBlock wrong (2, 4);
    Vector<float> shortOutput (2);
    expectPreconditionFailure ([&] { estimator.process (wrong, amplitudes); }, "Cannot process",
                               "inputMagnitudes.hasDimensions (ChannelCount { 2 }, SampleCount { buffer.size() })",
                               "MonoAmplitudeEstimator.cpp");
    expectPreconditionFailure ([&] { estimator.process (magnitudes, shortOutput); }, "Cannot process",
                               "outputMagnitudes.size() == buffer.size()", "MonoAmplitudeEstimator.cpp");
}
} // namespace
