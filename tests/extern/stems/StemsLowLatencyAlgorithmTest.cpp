#include "StemsLowLatencyAlgorithm.h"
#include "StemsAlgorithmDriver.h"
#include "StemsTestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

// These tests run the stand-in model whose every stem is 0.25 x the input spectrum and whose next
// state i is state i + i: the four stems sum to the input, delayed by the framing latency.
namespace
{
using tavrin::AudioBlockView;
using tavrin::StemsLowLatencyAlgorithm;
using namespace stemstest;

bool allZero (const std::vector<std::vector<float>>& channels)
{
    for (const auto& channel : channels)
        for (const auto value : channel)
            if (value != 0.0f)
                return false;

    return true;
}

TEST (StemsLowLatencyAlgorithm, WithoutResamplingEveryCallTakesAndGivesOneHop)
{
    auto algorithm = makeAlgorithm (44100.0f, 2);
    EXPECT_FALSE (algorithm->isResampling());
    EXPECT_EQ (algorithm->getInputBlockSize(), 1024u);
    EXPECT_EQ (algorithm->getOutputBlockSize(), 1024u);
    EXPECT_EQ (algorithm->getMaxInputBlockSize(), 1024u);
    EXPECT_EQ (algorithm->getMaxOutputBlockSize(), 1024u);
    EXPECT_EQ (algorithm->getLatency(), 3072u);
    EXPECT_EQ (algorithm->getResamplingLatency(), 0u);
    EXPECT_EQ (algorithm->getNumOutputChannels(), 8u);

    Driver driver (*algorithm, 44100.0);
    driver.calls (5);
    EXPECT_THAT (driver.inputSizes, ::testing::Each (1024u));
    EXPECT_THAT (driver.outputSizes, ::testing::Each (1024u));
}

TEST (StemsLowLatencyAlgorithm, StemChannelOffsets)
{
    auto stereo = makeAlgorithm (44100.0f, 2);
    auto mono = makeAlgorithm (44100.0f, 1);

    for (int index = 0; index < 4; ++index)
    {
        EXPECT_EQ (stereo->getStemChannelOffset (index), 2u * (size_t) index);
        EXPECT_EQ (mono->getStemChannelOffset (index), (size_t) index);
    }

    // Any other index names the extra output.
    EXPECT_EQ (stereo->getStemChannelOffset (7), 8u);
    EXPECT_EQ (stereo->getStemChannelOffset (-1), 8u);
    EXPECT_EQ (mono->getStemChannelOffset (7), 4u);
}

// The stand-in's stems sum to the input spectrum, so the stem sum is the input delayed by 3072
// samples; compared from the first frame that does not hold the input's start, whose step the
// missing Nyquist bin would smear over its frames. Stereo frames are quantised to 16 bits with triangular dither: each frame's sample is off
// by at most half a step (2^-15 / 2) plus the dither (2^-16), 3.05e-5; the overlap-add averages
// frames, so that bounds the sum too, and the transforms add a few 1e-6 of rounding at this level.
TEST (StemsLowLatencyAlgorithm, StemsSumToTheInputDelayedByTheLatency)
{
    struct Case
    {
        size_t numChannels;
        double tolerance;
    };

    // Mono frames are neither dithered nor quantised: only the transforms' rounding is left, a few
    // 1e-7 at this level.
    for (const auto& c : { Case { 2, 4.0e-5 }, Case { 1, 2.0e-6 } })
    {
        auto algorithm = makeAlgorithm (44100.0f, c.numChannels);
        Driver driver (*algorithm, 44100.0);
        driver.call();
        EXPECT_TRUE (allZero (driver.lastCall)) << "the first call is silent";
        driver.call();
        EXPECT_FALSE (allZero (driver.lastCall)) << "the second call is not";
        driver.calls (18);

        const auto end = driver.output[0].size();
        EXPECT_LT (largestStemSumError (driver.output, c.numChannels, 44100.0, 3072.0, 3072 + 4096, end), c.tolerance)
            << c.numChannels << " channels";

        // All four stems are the same quarter.
        for (size_t stem = 1; stem < 4; ++stem)
            for (size_t i = 3072; i < end; i += 97)
                ASSERT_NEAR (driver.output[stem * c.numChannels][i], driver.output[0][i], 1.0e-6);
    }
}

// At 48 kHz the input resampler's first call also fills its 34-frame look-ahead; later calls vary
// with its phase. The framing latency is 3072 x 48000 / 44100 = 3343.67 host samples (reported
// rounded, 3344).
TEST (StemsLowLatencyAlgorithm, At48kHzTheResamplersCarryTheStemsToTheHostRate)
{
    auto algorithm = makeAlgorithm (48000.0f, 2);
    EXPECT_TRUE (algorithm->isResampling());
    EXPECT_EQ (algorithm->getLatency(), 3344u);
    EXPECT_EQ (algorithm->getMaxInputBlockSize(), 1149u);
    EXPECT_EQ (algorithm->getMaxOutputBlockSize(), 1116u);

    Driver driver (*algorithm, 48000.0);
    driver.call();
    EXPECT_TRUE (allZero (driver.lastCall));
    driver.calls (39);

    EXPECT_EQ (driver.inputSizes[0], 1149u);
    EXPECT_EQ (driver.outputSizes[0], 1078u);

    for (size_t i = 1; i < driver.inputSizes.size(); ++i)
    {
        EXPECT_THAT (driver.inputSizes[i], ::testing::AnyOf (1114u, 1115u)) << "call " << i;
        EXPECT_THAT (driver.outputSizes[i], ::testing::AnyOf (1114u, 1115u)) << "call " << i;
    }

    // The dither's 3.05e-5 (see above) plus two sinc resamplers (cutoff 0.9125 of the lower Nyquist
    // frequency, Kaiser beta 9, about -90 dB of ripple and aliasing each, a table with linear
    // interpolation): 1.5e-4 holds both with room, and still fails for a delay off by a hundredth
    // of a sample (2 pi x 3100 / 48000 x 0.01 x 0.1 = 4e-4).
    const auto exactDelay = 3072.0 * 48000.0 / 44100.0;
    const auto end = driver.output[0].size();
    EXPECT_LT (largestStemSumError (driver.output, 2, 48000.0, exactDelay, 3500 + 4500, end), 1.5e-4);
    EXPECT_NEAR (exactDelay, (double) algorithm->getLatency(), 0.5);
}

TEST (StemsLowLatencyAlgorithm, OutputIsTheSameForTheSameInput)
{
    auto first = makeAlgorithm (44100.0f, 2);
    auto second = makeAlgorithm (44100.0f, 2);
    Driver a (*first, 44100.0), b (*second, 44100.0);
    a.calls (6);
    b.calls (6);
    EXPECT_EQ (a.output, b.output);
}

// After preparation every tensor is zero (the warm-up's results are gone); then every inference feeds
// output i back into input i, which the stand-in shows as state i growing by i per inference.
TEST (StemsLowLatencyAlgorithm, RecurrentStatesStartAtZeroAndCarryByPosition)
{
    auto algorithm = makeAlgorithm (44100.0f, 2);
    const auto& inputs = algorithm->getInputTensors();
    const auto& outputs = algorithm->getOutputTensors();
    ASSERT_EQ (inputs.size(), 6u);
    ASSERT_EQ (outputs.size(), 6u);

    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (allEqualTo (inputs[i].getRawData(), 0.0f)) << "input " << i;
        EXPECT_TRUE (allEqualTo (outputs[i].getRawData(), 0.0f)) << "output " << i;
    }

    Driver driver (*algorithm, 44100.0);
    driver.calls (3);

    for (size_t i = 1; i < 6; ++i)
        EXPECT_TRUE (allEqualTo (inputs[i].getRawData(), 3.0f * (float) i)) << "state " << i;
}

// One bad sample must not reach the network: it is taken as 0, so the output matches that of the same
// input with a 0 there, and stays finite.
TEST (StemsLowLatencyAlgorithm, NonFiniteInputSamplesAreTakenAsSilence)
{
    auto poisoned = makeAlgorithm (44100.0f, 2);
    auto reference = makeAlgorithm (44100.0f, 2);
    Driver a (*poisoned, 44100.0), b (*reference, 44100.0);

    for (int call = 0; call < 8; ++call)
    {
        a.call ([call] (size_t channel, std::vector<float>& samples)
                {
                    if (call == 2)
                    {
                        samples[10] = std::numeric_limits<float>::quiet_NaN();
                        samples[500 + channel] = std::numeric_limits<float>::infinity();
                    }
                });
        b.call ([call] (size_t channel, std::vector<float>& samples)
                {
                    if (call == 2)
                    {
                        samples[10] = 0.0f;
                        samples[500 + channel] = 0.0f;
                    }
                });
    }

    EXPECT_EQ (a.output, b.output);

    for (const auto& channel : a.output)
        for (const auto value : channel)
            ASSERT_TRUE (std::isfinite (value));
}

// Isolation 1 on the bass scales its magnitudes by G alone. The stand-in's stem is a quarter of the
// mixture in every bin, so G is the same everywhere, G (S = X / 4): the bass comes out as that factor
// times the vocals, which are not refined.
TEST (StemsLowLatencyAlgorithm, IsolationRefinesOnlyItsOwnStem)
{
    auto algorithm = makeAlgorithm (44100.0f, 2);
    algorithm->setParameter (1, 1.0f);
    algorithm->setParameter (9, 1.0f); // ignored
    EXPECT_EQ (algorithm->getParameter (1), 1.0f);
    EXPECT_EQ (algorithm->getParameter (0), 0.0f);

    Driver driver (*algorithm, 44100.0);
    driver.calls (10);

    const double p = 0.0625 / 0.5625, q = 1.0 / 0.5625, r = q * p / (p + 1.0);
    const double g = std::sqrt (r * r + (double) 0.7212f * r) / q;

    double largest = 0.0;

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 3072; i < driver.output[0].size(); ++i)
        {
            const auto vocal = driver.output[c][i];
            largest = std::max (largest, std::abs ((double) driver.output[2 + c][i] - g * vocal));
            ASSERT_EQ (driver.output[4 + c][i], vocal);
            ASSERT_EQ (driver.output[6 + c][i], vocal);
        }

    // Float rounding of the refinement and the inverse transform, at a level of 0.2.
    EXPECT_LT (largest, 1.0e-6);
    EXPECT_NEAR (g, 0.2249, 1.0e-4);
}

// A failed dimension check changes nothing: the next correct call gives what it would have given.
TEST (StemsLowLatencyAlgorithm, WrongBlockSizesFailAndChangeNothing)
{
    auto checked = makeAlgorithm (44100.0f, 2);
    auto reference = makeAlgorithm (44100.0f, 2);
    Driver a (*checked, 44100.0), b (*reference, 44100.0);
    a.calls (2);
    b.calls (2);

    std::vector<float> samples (2048, 0.5f);
    const float* in[] = { samples.data(), samples.data(), samples.data() };
    std::vector<std::vector<float>> out (9, std::vector<float> (2048));
    float* outPointers[9];

    for (size_t c = 0; c < 9; ++c)
        outPointers[c] = out[c].data();

    auto expectFailure = [&] (AudioBlockView<const float> input, AudioBlockView<float> output, const char* condition)
    {
        try
        {
            checked->process (input, output);
            ADD_FAILURE() << "no exception for " << condition;
        }
        catch (const std::runtime_error& error)
        {
            const std::string text = error.what();
            EXPECT_THAT (text, ::testing::StartsWith ("Cannot process, condition violated: \""));
            EXPECT_THAT (text, ::testing::HasSubstr (std::string ("\"") + condition + "\" (in file "));
            EXPECT_THAT (text, ::testing::HasSubstr ("extern/stems/src/StemsLowLatencyAlgorithm"));
        }
    };

    const auto inputCondition = "input.hasDimensions (ChannelCount { numChannels }, SampleCount { getInputBlockSize() })";
    const auto outputCondition = "output.hasDimensions (ChannelCount { getNumOutputChannels() }, SampleCount { getOutputBlockSize() })";

    expectFailure ({ in, 3, 1024 }, { outPointers, 8, 1024 }, inputCondition);
    expectFailure ({ in, 2, 1023 }, { outPointers, 8, 1024 }, inputCondition);
    expectFailure ({ in, 2, 1024 }, { outPointers, 9, 1024 }, outputCondition);
    expectFailure ({ in, 2, 1024 }, { outPointers, 8, 2048 }, outputCondition);

    a.calls (4);
    b.calls (4);
    EXPECT_EQ (a.output, b.output);
}

TEST (StemsLowLatencyAlgorithm, PreparationChecksTheConfiguration)
{
    for (const auto& configuration : { StemsLowLatencyAlgorithm::Configuration { 44100.0f, 0, 4, false },
                                       StemsLowLatencyAlgorithm::Configuration { 44100.0f, 3, 4, false },
                                       StemsLowLatencyAlgorithm::Configuration { 0.0f, 2, 4, false },
                                       StemsLowLatencyAlgorithm::Configuration { 44100.0f, 2, 0, false } })
    {
        StemsLowLatencyAlgorithm algorithm;
        EXPECT_THROW (algorithm.prepare (configuration), std::runtime_error);
    }
}

// The extra output is the input delayed by 3584 samples minus the stem sum; with the stand-in's stems
// summing to the input delayed by 3072 it is the difference of the two delays.
TEST (StemsLowLatencyAlgorithm, ExtraOutputIsTheDelayedInputMinusTheStemSum)
{
    StemsLowLatencyAlgorithm algorithm;
    algorithm.prepare ({ 44100.0f, 1, 4, true });
    EXPECT_EQ (algorithm.getNumOutputChannels(), 5u);

    Driver driver (algorithm, 44100.0);
    driver.calls (12);

    double largest = 0.0;

    for (size_t i = 4096; i < driver.output[4].size(); ++i)
    {
        const auto expected = testSignal ((double) (i - 3584) / 44100.0, 0) - testSignal ((double) (i - 3072) / 44100.0, 0);
        largest = std::max (largest, std::abs (driver.output[4][i] - expected));
    }

    EXPECT_LT (largest, 1.0e-5);
}

//==============================================================================
// The resamplers' own response, from the definition of their filter in double precision (an oracle
// independent of the table and its interpolation): a Kaiser-windowed sinc (beta 9) of 16 zero
// crossings per wing, cut off at 0.9125 of the 44.1 kHz side's Nyquist frequency, at gain 1. Both the
// down- and the up-conversion put it on the 44.1 kHz grid, so the path's response is its square.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; term >= 1.0e-21 * sum; ++k)
    {
        term *= (x / 2.0 / k) * (x / 2.0 / k);
        sum += term;
    }

    return sum;
}

double resamplerResponse (double frequency)
{
    constexpr int length = 16, perZeroCrossing = 256, size = length * perZeroCrossing;
    const auto cutoff = 0.9 + length * 0.025 / 32.0;
    const auto f = frequency / 44100.0;
    auto at = [&] (double F) {
        double sum = cutoff;

        for (int i = 1; i < size; ++i)
        {
            const auto x = (double) i / perZeroCrossing;
            const auto r = (double) i / (size - 1);
            const auto tap = std::sin (M_PI * x * cutoff) / (M_PI * x) * besselI0 (9.0 * std::sqrt (1.0 - r * r)) / besselI0 (9.0);
            sum += 2.0 * tap * std::cos (2.0 * M_PI * F * x);
        }

        return sum;
    };

    return at (f) / at (0.0);
}

struct Transfer
{
    double gain = 0.0;      // |H|
    double delay = 0.0;     // samples beyond the reported latency (the phase's slope)
};

// The path's transfer at a frequency, from white noise: the cross spectrum of the stem sum and the
// input (shifted by the reported latency) over the Hann-windowed DFT bins within 40 Hz of it, over the
// auto spectrum of the input. A naive DFT per bin: no transform of the system is trusted here.
Transfer measureTransfer (const std::vector<double>& input, const std::vector<double>& output, double sampleRate, double frequency)
{
    const auto n = input.size();
    const auto binWidth = sampleRate / (double) n;
    const auto centre = (long) std::lround (frequency / binWidth);
    const auto halfWidth = (long) (40.0 / binWidth);
    std::complex<double> cross {};
    double power = 0.0, weightedBin = 0.0;

    for (auto k = centre - halfWidth; k <= centre + halfWidth; ++k)
    {
        std::complex<double> x {}, y {};

        for (size_t i = 0; i < n; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n);
            const auto phase = std::polar (window, -2.0 * M_PI * (double) k * (double) i / (double) n);
            x += input[i] * phase;
            y += output[i] * phase;
        }

        cross += y * std::conj (x);
        power += std::norm (x);
        weightedBin += std::norm (x) * (double) k;
    }

    const auto h = cross / power;
    const auto omega = 2.0 * M_PI * (weightedBin / power) * binWidth / sampleRate;
    return { std::abs (h), -std::arg (h) / omega };
}

// With every stem of the stand-in model at 0 dB the stems sum to the input: what is left of the path is
// the two resamplers around the 44.1 kHz network. Their band limit is the filter above, and the stems
// lag the input by the framing latency, 3072 samples at 44.1 kHz, which is no whole number of host
// samples: at 48 kHz 3343.67 (reported 3344), at 96 kHz 6687.35 (reported 6687).
TEST (StemsLowLatencyAlgorithm, WhiteNoiseAt48And96kHzComesBackThroughTheResamplersFilterAndFramingDelay)
{
    for (const auto sampleRate : { 48000.0, 96000.0 })
    {
        auto algorithm = makeAlgorithm ((float) sampleRate, 1);
        const auto reported = (double) algorithm->getLatency();
        const auto fractionalDelay = 3072.0 * sampleRate / 44100.0 - reported;

        constexpr size_t analysed = 1 << 15;
        const auto start = (size_t) reported + 8192; // past the silent first call and the first frame
        std::mt19937 noise (42);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        std::vector<float> input (start + analysed + 8192);

        for (auto& sample : input)
            sample = uniform (noise);

        Driver driver (*algorithm, sampleRate);

        while (driver.output[0].size() < start + analysed)
            driver.call ([&] (size_t, std::vector<float>& samples) {
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = driver.consumed + i < input.size() ? input[driver.consumed + i] : 0.0f;
            });

        std::vector<double> x (analysed), y (analysed);

        for (size_t i = 0; i < analysed; ++i)
        {
            x[i] = input[start + i - (size_t) reported];
            y[i] = driver.output[0][start + i] + driver.output[1][start + i] + driver.output[2][start + i] + driver.output[3][start + i];
        }

        // The table's linear interpolation and the float arithmetic stay within a hundredth of a dB of
        // the filter's definition; the estimate from 2 x 40 Hz of noise bins within a few hundredths.
        for (const auto frequency : { 1000.0, 10000.0, 16000.0, 18000.0, 19000.0, 20000.0 })
        {
            const auto measured = measureTransfer (x, y, sampleRate, frequency);
            const auto expected = std::pow (resamplerResponse (frequency), 2.0);
            EXPECT_NEAR (20.0 * std::log10 (measured.gain), 20.0 * std::log10 (expected), 0.06) << sampleRate << " Hz at " << frequency << " Hz";

            // A linear-phase path: the same delay at every frequency.
            EXPECT_NEAR (measured.delay, fractionalDelay, 0.01) << sampleRate << " Hz at " << frequency << " Hz";
        }
    }
}
} // namespace
