#include "StemsNodeHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// The stems node with the real engine running the stand-in model (every stem a quarter of the input
// spectrum), in wait mode (offline rendering), where everything is deterministic.
namespace
{
using stemsnode::Harness;
using stemsnode::isSilent;

// The largest |stem - input / 4| over host samples [from, to) of every stem bus, the stems taken to
// lag the input by `latency` (fractional at rates that are resampled: 3072 samples at 44.1 kHz carry
// over as 3072 x rate / 44100).
double largestStemError (const Harness& harness, double latency, size_t from, size_t to)
{
    double largest = 0.0;

    for (size_t channel = 0; channel < 8; ++channel)
    {
        const auto& output = harness.outputs[channel];

        for (size_t i = from; i < std::min (to, output.size()); ++i)
        {
            const auto expected = 0.25 * stemsnode::inputAt (harness.sampleRate, (int) (channel % 2), (double) i - latency);
            largest = std::max (largest, std::abs ((double) output[i] - expected));
        }
    }

    return largest;
}

// Each stem is a quarter of the dithered input's reconstruction: a quarter of the 3.05e-5 of the
// engine's tests, plus rounding; checked from the first frame that does not hold the input's start.
constexpr double stemTolerance = 1.2e-5;

TEST (StemsProcessor, ReportsTheLatencyOfPreRollAndEngine)
{
    Harness harness;
    harness.prepare (44100.0, 512, true);
    // 0.06 s + one engine input block + the framing latency: 2646 + 1024 + 3072.
    EXPECT_EQ (harness.node.getLatencySamples(), 6742);
    EXPECT_TRUE (harness.node.isReady());
    EXPECT_EQ (harness.node.getBusCount (true), 1);
    EXPECT_EQ (harness.node.getBusCount (false), 4);
    EXPECT_EQ (harness.node.getBus (true, 0)->getName(), "Input");

    const char* names[] = { "Vocal", "Bass", "Drums", "Other" };

    for (int bus = 0; bus < 4; ++bus)
    {
        EXPECT_EQ (harness.node.getBus (false, bus)->getName(), names[bus]);
        EXPECT_EQ (harness.node.getBus (false, bus)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }
}

// After the pre-roll (3670 samples at 44.1 kHz: silent), every stem is the engine's, sample-aligned
// with the reported latency, whatever the host's block sizes.
TEST (StemsProcessor, StemsLagTheInputByTheReportedLatencyForAnyBlockSizes)
{
    std::mt19937 random (11);
    std::vector<int> randomSizes;

    for (int i = 0; i < 50; ++i)
        randomSizes.push_back (std::uniform_int_distribution<int> (1, 2000) (random));

    const std::vector<std::vector<int>> sequences { { 1 }, { 64 }, { 441 }, { 512 }, { 1024 }, { 4096 }, randomSizes };

    for (const auto& sizes : sequences)
    {
        Harness harness;
        harness.prepare (44100.0, *std::max_element (sizes.begin(), sizes.end()), true);

        for (size_t block = 0; harness.hostSamples < 16000; ++block)
            harness.process (sizes[block % sizes.size()]);

        EXPECT_TRUE (isSilent (harness, 0, 3670)) << "block size " << sizes[0];
        EXPECT_FALSE (isSilent (harness, 6742 + 4096, 16000)) << "block size " << sizes[0];
        EXPECT_LT (largestStemError (harness, 6742.0, 6742 + 4096, 16000), stemTolerance) << "block size " << sizes[0];
    }
}

// Resampled rates carry the same alignment: 48 kHz, and rates below 44.1 kHz, where the engine's
// blocks are shorter than a hop and must not overrun the worker's buffers.
TEST (StemsProcessor, StemsStayAlignedAtResampledRates)
{
    for (const auto rate : { 48000.0, 22050.0, 11025.0, 96000.0 })
    {
        Harness harness;
        harness.prepare (rate, 512, true);
        const auto latency = harness.node.getLatencySamples();
        // The stems lag by the reported latency less the rounding of the framing latency.
        const auto exact = (double) latency - std::round (3072.0 * rate / 44100.0) + 3072.0 * rate / 44100.0;
        ASSERT_NEAR (exact, latency, 0.5);

        const auto end = (size_t) (exact + 3.0 * 4096.0 * rate / 44100.0);

        while ((size_t) harness.hostSamples < end)
            harness.process (512);

        const auto from = (size_t) (exact + 4096.0 * rate / 44100.0) + 200;
        // Two resamplers add their passband error to the dither (see the engine's tests): 1.5e-4 / 4
        // per stem.
        EXPECT_LT (largestStemError (harness, exact, from, end), 4.0e-5) << rate << " Hz";
    }
}

TEST (StemsProcessor, APreparationKeepsTheEngineEmptiesTheRingsAndReArmsThePreRoll)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        Harness harness;
        harness.prepare (rate, 512, true);
        const auto* engine = harness.node.getStemsInstance();
        ASSERT_NE (engine, nullptr);

        // Part of a block is left in the rings.
        for (int block = 0; block < 21; ++block)
            harness.process (333);

        harness.prepare (rate, 512, true);
        EXPECT_EQ (harness.node.getStemsInstance(), engine);
        const auto latency = harness.node.getLatencySamples();
        const auto exact = (double) latency - std::round (3072.0 * rate / 44100.0) + 3072.0 * rate / 44100.0;
        const auto end = (size_t) (exact + 3.0 * 4096.0 * rate / 44100.0);

        while ((size_t) harness.hostSamples < end)
            harness.process (512);

        const auto preRoll = (size_t) (latency - (int) std::round (3072.0 * rate / 44100.0));
        EXPECT_TRUE (isSilent (harness, 0, preRoll)) << rate;
        const auto from = (size_t) (exact + 4096.0 * rate / 44100.0) + 200;
        EXPECT_LT (largestStemError (harness, exact, from, end), 4.0e-5) << rate << " Hz";
    }
}

// An instance works at the rate it was made for only; another rate gets a new one.
TEST (StemsProcessor, ANewRateGetsANewEngine)
{
    Harness harness;
    harness.prepare (44100.0, 512, true);
    ASSERT_NE (harness.node.getStemsInstance(), nullptr);
    harness.prepare (48000.0, 512, true);
    ASSERT_NE (harness.node.getStemsInstance(), nullptr);
    EXPECT_EQ (harness.node.getLatencySamples(), 2880 + 1149 + 3344);
}

TEST (StemsProcessor, ReleaseGivesSilenceUntilTheNextPreparation)
{
    Harness harness;
    harness.prepare (44100.0, 512, true);

    for (int block = 0; block < 30; ++block)
        harness.process (512);

    harness.node.releaseResources();
    EXPECT_FALSE (harness.node.isReady());
    const auto from = harness.outputs[0].size();

    for (int block = 0; block < 4; ++block)
        harness.process (512);

    EXPECT_TRUE (isSilent (harness, from, harness.outputs[0].size()));
}

// A rate outside 11025..192000 Hz cannot have an engine: the node stays silent, reports what an
// engine would need there, and never touches the missing instance.
TEST (StemsProcessor, WithoutAnEngineTheNodeIsSilent)
{
    for (const auto rate : { 8000.0, 384000.0 })
    {
        Harness harness;
        harness.prepare (rate, 512, true);
        EXPECT_FALSE (harness.node.isReady());
        EXPECT_EQ (harness.node.getStemsInstance(), nullptr);
        const auto expected = (int) (rate * 0.06) + (int) std::ceil (1024.0 * rate / 44100.0) + (int) (3072.0 * rate / 44100.0 + 0.5);
        EXPECT_EQ (harness.node.getLatencySamples(), expected) << rate;

        for (int block = 0; block < 5; ++block)
            harness.process (512);

        EXPECT_TRUE (isSilent (harness, 0, harness.outputs[0].size()));
    }
}
} // namespace
