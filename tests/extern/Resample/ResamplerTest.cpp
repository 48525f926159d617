#include "Algorithms/Resampler.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using tavrin::AudioBlock;
using tavrin::AudioBlockView;
using tavrin::Algorithms::Resampler;

constexpr double pi = 3.14159265358979323846;

Resampler::Parameters parameters (size_t channels, float inRate, float outRate, bool inputFixed, size_t fixedSize = 1024)
{
    Resampler::Parameters p;
    p.numChannels = channels;
    p.inputSampleRate = inRate;
    p.outputSampleRate = outRate;
    p.isInputFixed = inputFixed;
    p.maxFixedBlockSize = fixedSize;
    return p;
}

AudioBlockView<const float> constView (const AudioBlock& block) { return block; }

// Runs one call with blocks of the sizes the resampler asks for; returns the output block.
AudioBlock runCall (Resampler& resampler, const std::function<float (size_t channel, size_t frame)>& source, size_t& position)
{
    AudioBlock input (resampler.getNumChannels(), resampler.getInputBlockSize());
    for (size_t c = 0; c < input.getNumChannels(); ++c)
        for (size_t i = 0; i < input.getNumSamples(); ++i)
            input.getChannelPointer (c)[i] = source (c, position + i);
    position += input.getNumSamples();
    AudioBlock output (resampler.getNumChannels(), resampler.getOutputBlockSize());
    for (size_t c = 0; c < output.getNumChannels(); ++c)
        std::fill (output.getChannelPointer (c), output.getChannelPointer (c) + output.getNumSamples(),
                   std::numeric_limits<float>::quiet_NaN());
    resampler.process (constView (input), output);
    return output;
}

std::string preparationError (const Resampler::Parameters& p)
{
    Resampler resampler;
    try
    {
        resampler.prepare (p);
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_FALSE (resampler.isPrepared());
        return e.what();
    }
    return {};
}

void expectPreconditionText (const std::string& message, const std::string& operation, const std::string& condition)
{
    EXPECT_EQ (message.rfind (operation + ", condition violated: \"" + condition + "\" (in file ", 0), 0u) << message;
    EXPECT_NE (message.find ("extern/Resample/src/Algorithms/Resampler.cpp, line "), std::string::npos) << message;
    EXPECT_EQ (message.back(), ')');
}

struct PrepareCase
{
    const char* name;
    std::function<void (Resampler::Parameters&)> change;
    const char* condition;
};

void PrintTo (const PrepareCase& c, std::ostream* os) { *os << c.name; }

class ResamplerPrepareChecks : public testing::TestWithParam<PrepareCase>
{
};

TEST_P (ResamplerPrepareChecks, FailWithTheConditionText)
{
    auto p = parameters (2, 48000.0f, 44100.0f, false);
    GetParam().change (p);
    expectPreconditionText (preparationError (p), "Cannot prepare", GetParam().condition);
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (
    Table, ResamplerPrepareChecks,
    testing::Values (
        PrepareCase { "NoChannels", [] (auto& p) { p.numChannels = 0; }, "parameters.numChannels > 0" },
        PrepareCase { "ZeroInputRate", [] (auto& p) { p.inputSampleRate = 0.0f; }, "parameters.inputSampleRate > 0.f" },
        PrepareCase { "NaNInputRate", [] (auto& p) { p.inputSampleRate = nan; }, "parameters.inputSampleRate > 0.f" },
        PrepareCase { "NegativeOutputRate", [] (auto& p) { p.outputSampleRate = -44100.0f; }, "parameters.outputSampleRate > 0.f" },
        PrepareCase { "NoFixedBlock", [] (auto& p) { p.maxFixedBlockSize = 0; }, "parameters.maxFixedBlockSize > 0" },
        PrepareCase { "FirstCheckFirst", [] (auto& p) { p.numChannels = 0; p.maxFixedBlockSize = 0; }, "parameters.numChannels > 0" },
        PrepareCase { "Length0", [] (auto& p) { p.interpolatorLength = 0; }, "interpolatorLength > 0 && interpolatorLength <= 120" },
        PrepareCase { "Length121", [] (auto& p) { p.interpolatorLength = 121; }, "interpolatorLength > 0 && interpolatorLength <= 120" },
        PrepareCase { "InfiniteRate", [] (auto& p) { p.outputSampleRate = inf; },
                      "isSupportedConversion (parameters.inputSampleRate, parameters.outputSampleRate)" },
        PrepareCase { "RatioTooWide", [] (auto& p) { p.inputSampleRate = 44100.0f * 300.0f; },
                      "isSupportedConversion (parameters.inputSampleRate, parameters.outputSampleRate)" },
        PrepareCase { "HugeBlock", [] (auto& p) { p.maxFixedBlockSize = (size_t (1) << 20) + 1; },
                      "parameters.maxFixedBlockSize <= maxSupportedBlockSize" }),
    [] (const testing::TestParamInfo<PrepareCase>& param) { return std::string (param.param.name); });

TEST (Resampler, InterpolatorLengthDefaultsTo16AndMayBeChosen)
{
    Resampler resampler;
    resampler.prepare (parameters (1, 48000.0f, 44100.0f, true));
    EXPECT_EQ (resampler.getLatency(), 34);
    for (int length : { 1, 8, 120 })
    {
        auto p = parameters (1, 48000.0f, 44100.0f, true);
        p.interpolatorLength = length;
        resampler.release();
        resampler.prepare (p);
        EXPECT_EQ (resampler.getLatency(), 2 * length + 2) << length;
    }
}

TEST (Resampler, FixedOutputAt48kHzAsksFor1149ThenFor1114Or1115)
{
    Resampler resampler;
    resampler.prepare (parameters (2, 48000.0f, 44100.0f, false));
    EXPECT_EQ (resampler.getMaxInputBlockSize(), 1149u); // 1114.6 + 34 frames of history
    EXPECT_EQ (resampler.getMaxOutputBlockSize(), 1024u);
    EXPECT_EQ (resampler.getLatency(), 34);

    size_t position = 0;
    size_t first = resampler.getInputBlockSize();
    EXPECT_EQ (first, 1149u);
    runCall (resampler, [] (size_t, size_t) { return 0.0f; }, position);
    const int calls = 2000;
    for (int call = 1; call < calls; ++call)
    {
        const auto size = resampler.getInputBlockSize();
        ASSERT_TRUE (size == 1114 || size == 1115) << call << ": " << size;
        ASSERT_EQ (resampler.getOutputBlockSize(), 1024u);
        runCall (resampler, [] (size_t, size_t) { return 0.0f; }, position);
    }
    // On average 1024 x 48000 / 44100 per call, after the history.
    EXPECT_NEAR (double (position), 34.0 + calls * 1024.0 * 48000.0 / 44100.0, 2.0);
}

TEST (Resampler, FixedInputTo48kHzGives1078ThenFor1114Or1115)
{
    Resampler resampler;
    resampler.prepare (parameters (2, 44100.0f, 48000.0f, true));
    EXPECT_EQ (resampler.getMaxInputBlockSize(), 1024u);
    EXPECT_EQ (resampler.getMaxOutputBlockSize(), 1116u); // (size_t) (48000 / 44100 x 1024 + 0.5) + 1
    EXPECT_EQ (resampler.getOutputBlockSize(), 1078u);    // (1024 - 34) x 48000 / 44100, rounded up

    size_t position = 0;
    size_t produced = resampler.getOutputBlockSize();
    runCall (resampler, [] (size_t, size_t) { return 0.0f; }, position);
    for (int call = 1; call < 2000; ++call)
    {
        const auto size = resampler.getOutputBlockSize();
        ASSERT_TRUE (size == 1114 || size == 1115) << call << ": " << size;
        ASSERT_EQ (resampler.getInputBlockSize(), 1024u);
        runCall (resampler, [] (size_t, size_t) { return 0.0f; }, position);
        produced += size;
    }
    EXPECT_NEAR (double (produced), (2000.0 * 1024.0 - 34.0) * 48000.0 / 44100.0, 1.0);
}

TEST (Resampler, ReleasedOrNewResamplerReportsZeros)
{
    Resampler resampler;
    EXPECT_EQ (resampler.getInputBlockSize(), 0u);
    EXPECT_EQ (resampler.getOutputBlockSize(), 0u);
    EXPECT_EQ (resampler.getLatency(), 0);
    resampler.prepare (parameters (2, 96000.0f, 44100.0f, false));
    EXPECT_TRUE (resampler.isPrepared());
    EXPECT_EQ (resampler.getLatency(), 38); // 17 x 96000 / 44100 + 1 = 38.0
    resampler.release();
    EXPECT_FALSE (resampler.isPrepared());
    EXPECT_EQ (resampler.getInputBlockSize(), 0u);
    EXPECT_EQ (resampler.getOutputBlockSize(), 0u);
    EXPECT_EQ (resampler.getLatency(), 0);
    EXPECT_EQ (resampler.getMaxInputBlockSize(), 0u);
    EXPECT_EQ (resampler.getMaxOutputBlockSize(), 0u);
    resampler.release();
}

#ifdef __GLIBC__
size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#else
size_t heapInUse() { return 0; }
#endif

// Every instance holds well over 100 kB of buffers; preparing again must free the previous ones.
TEST (Resampler, PreparingAgainDoesNotLeakTheInstances)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator is invisible to mallinfo2; its leak check covers this";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator is invisible to mallinfo2; the address build's leak check covers this";
#endif
#ifndef __GLIBC__
    GTEST_SKIP() << "the heap's use is read from glibc's mallinfo2";
#endif
    Resampler resampler;
    resampler.prepare (parameters (8, 44100.0f, 48000.0f, true));
    const auto afterFirst = heapInUse();
    for (int i = 0; i < 20; ++i)
        resampler.prepare (parameters (8, 44100.0f, 48000.0f, true));
    EXPECT_LT (heapInUse(), afterFirst + 64 * 1024);

    // A different channel count replaces the vector of instances as well.
    resampler.prepare (parameters (2, 44100.0f, 48000.0f, true));
    resampler.prepare (parameters (8, 44100.0f, 48000.0f, true));
    EXPECT_LT (heapInUse(), afterFirst + 64 * 1024);
    resampler.release();
    EXPECT_LT (heapInUse(), afterFirst);
}

TEST (Resampler, WrongBlockSizesFailWithTheConditionTextAndChangeNothing)
{
    Resampler resampler, twin;
    resampler.prepare (parameters (2, 48000.0f, 44100.0f, false));
    twin.prepare (parameters (2, 48000.0f, 44100.0f, false));
    const auto source = [] (size_t c, size_t i) { return float (std::sin (0.01 * double (i) + double (c))); };

    size_t position = 0, twinPosition = 0;
    runCall (resampler, source, position);
    runCall (twin, source, twinPosition);

    const auto expectFailure = [&] (size_t inChannels, size_t inFrames, size_t outChannels, size_t outFrames, const std::string& condition)
    {
        AudioBlock input (inChannels, inFrames), output (outChannels, outFrames);
        try
        {
            resampler.process (constView (input), output);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            expectPreconditionText (e.what(), "Cannot process", condition);
        }
    };
    const std::string inputCondition = "inputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, SampleCount{ getInputBlockSize() })";
    const std::string outputCondition = "outputBlock.hasDimensions (ChannelCount{ resampleInstances.size() }, SampleCount{ getOutputBlockSize() })";
    const auto needed = resampler.getInputBlockSize();
    expectFailure (2, needed + 1, 2, 1024, inputCondition);
    expectFailure (2, needed - 1, 2, 1024, inputCondition);
    expectFailure (1, needed, 2, 1024, inputCondition);
    expectFailure (2, 100000, 2, 1024, inputCondition); // far more than the instances hold
    expectFailure (2, needed, 2, 1023, outputCondition);
    expectFailure (2, needed, 3, 1024, outputCondition);

    for (int call = 0; call < 5; ++call)
    {
        ASSERT_EQ (resampler.getInputBlockSize(), twin.getInputBlockSize());
        const auto a = runCall (resampler, source, position);
        const auto b = runCall (twin, source, twinPosition);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < 1024; ++i)
                ASSERT_EQ (a.getChannelPointer (c)[i], b.getChannelPointer (c)[i]);
    }
}

TEST (Resampler, ProcessesChannelsInLockstepAndHonoursTheStartSample)
{
    Resampler resampler;
    resampler.prepare (parameters (3, 44100.0f, 32000.0f, true));
    size_t position = 0;
    const auto source = [] (size_t c, size_t i) { return c == 2 ? 0.0f : float (std::sin (0.02 * double (i))) * (c == 0 ? 1.0f : 0.5f); };
    for (int call = 0; call < 4; ++call)
    {
        const auto out = runCall (resampler, source, position);
        for (size_t i = 0; i < out.getNumSamples(); ++i)
        {
            ASSERT_FLOAT_EQ (out.getChannelPointer (1)[i], 0.5f * out.getChannelPointer (0)[i]);
            ASSERT_EQ (out.getChannelPointer (2)[i], 0.0f);
        }
    }

    // Views that start inside their channels.
    AudioBlock input (3, 1024 + 10), output (3, resampler.getOutputBlockSize() + 5);
    input.clear();
    output.clear();
    const auto expected = resampler.getOutputBlockSize();
    resampler.process (AudioBlockView<const float> (constView (input).getSection (10, 1024)), output.getSection (5, expected));
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 5; ++i)
            ASSERT_EQ (output.getChannelPointer (c)[i], 0.0f);
}

// The channels go through in groups that share their filter coefficients (ten channels: a group of
// eight and one of two, as the separation engine's stems and extra output need). Each channel must
// still be bit for bit what a resampler of that channel alone gives, in both directions at every
// rate the engine converts between.
TEST (Resampler, GroupedChannelsGiveEachChannelAloneBitForBit)
{
    constexpr size_t numChannels = 10;
    const auto source = [] (size_t c, size_t i)
    { return float (std::sin (0.013 * double (c + 1) * double (i) + double (c))) * (c % 2 == 0 ? 0.9f : -0.4f); };

    for (const float host : { 22050.0f, 32000.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f })
    {
        for (const bool toInternal : { true, false })
        {
            const auto make = [&] (size_t channels)
            { return toInternal ? parameters (channels, host, 44100.0f, false) : parameters (channels, 44100.0f, host, true); };
            Resampler grouped;
            grouped.prepare (make (numChannels));
            std::vector<std::unique_ptr<Resampler>> alone;
            for (size_t c = 0; c < numChannels; ++c)
            {
                alone.push_back (std::make_unique<Resampler>());
                alone.back()->prepare (make (1));
            }

            size_t position = 0;
            std::vector<size_t> alonePositions (numChannels, 0);
            for (int call = 0; call < 6; ++call)
            {
                const auto out = runCall (grouped, source, position);
                for (size_t c = 0; c < numChannels; ++c)
                {
                    const auto own = runCall (*alone[c], [&] (size_t, size_t i) { return source (c, i); }, alonePositions[c]);
                    ASSERT_EQ (own.getNumSamples(), out.getNumSamples());
                    for (size_t i = 0; i < own.getNumSamples(); ++i)
                        ASSERT_EQ (out.getChannelPointer (c)[i], own.getChannelPointer (0)[i])
                            << host << (toInternal ? " to 44100" : " from 44100") << ", channel " << c << ", call " << call << ", sample " << i;
                }
            }
        }
    }
}

// The separation engine's pair of resamplers at every host rate: host -> 44100 Hz with the output fixed
// at 1024, and 44100 Hz -> host with the input fixed at 1024. Every call must succeed within the
// prepared bounds and fill its whole output block.
TEST (Resampler, EveryHostRateKeepsWithinItsPreparedBounds)
{
    std::vector<float> rates { 11025, 12000, 16000, 22050, 24000, 32000, 37800, 44056, 44100, 47250,
                               48000, 50000, 64000, 88200, 96000, 176400, 192000 };
    for (float rate = 11025.0f; rate <= 192000.0f; rate += 1997.0f)
        rates.push_back (rate);
    rates.push_back (11025.5f);
    rates.push_back (191999.9f);

    for (const float host : rates)
    {
        for (const bool toInternal : { true, false })
        {
            Resampler resampler;
            resampler.prepare (toInternal ? parameters (1, host, 44100.0f, false) : parameters (1, 44100.0f, host, true));
            const auto maxIn = resampler.getMaxInputBlockSize();
            const auto maxOut = resampler.getMaxOutputBlockSize();
            size_t position = 0;
            for (int call = 0; call < 40; ++call)
            {
                ASSERT_LE (resampler.getInputBlockSize(), maxIn) << host << " " << toInternal << " call " << call;
                ASSERT_LE (resampler.getOutputBlockSize(), maxOut) << host << " " << toInternal << " call " << call;
                ASSERT_GT (resampler.getOutputBlockSize(), 0u);
                AudioBlock out;
                ASSERT_NO_THROW (out = runCall (resampler, [] (size_t, size_t i) { return float (i % 7) * 0.1f; }, position))
                    << host << " " << toInternal << " call " << call;
                for (size_t i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_FALSE (std::isnan (out.getChannelPointer (0)[i])) << host << " " << toInternal << " call " << call;
            }
        }
    }
}

// A sine taken to 44100 Hz and back as the separation engine does. Output k of each stage lies at
// input time k x inRate / outRate, so the round trip lines up with the original sample by sample (the
// 34 frames of latency delay the first output, not its content).
//
// Error budget at 1 kHz: the Kaiser window with beta 9 keeps the passband ripple near 10^(-90/20) =
// 3e-5 per pass; the table (256 entries per zero crossing, linear interpolation) errs by about
// (pi x 0.9125 / 256)^2 / 8 = 1.6e-5 of the peak coefficient, spread over 32 taps; times are resolved to
// 2^-15 frames (a phase error of 2 pi x 1000 / 48000 x 3e-5 = 4e-6). Together they stay below 1e-4 of
// the signal, so 80 dB is required (60 dB is the figure the product needs).
TEST (ResamplerQuality, RoundTripThrough44100MatchesTheSignal)
{
    const double host = 48000.0;
    const double frequency = 1000.0;
    const auto signal = [&] (size_t, size_t i) { return float (0.5 * std::sin (2.0 * pi * frequency * double (i) / host)); };

    Resampler down, up;
    down.prepare (parameters (1, float (host), 44100.0f, false));
    up.prepare (parameters (1, 44100.0f, float (host), true));

    std::vector<float> internal, result;
    size_t position = 0;
    for (int call = 0; call < 60; ++call)
    {
        const auto block = runCall (down, signal, position);
        internal.insert (internal.end(), block.getChannelPointer (0), block.getChannelPointer (0) + block.getNumSamples());
    }
    size_t internalPosition = 0;
    while (internalPosition + 1024 <= internal.size())
    {
        const auto block = runCall (up, [&] (size_t, size_t i) { return internal[i]; }, internalPosition);
        result.insert (result.end(), block.getChannelPointer (0), block.getChannelPointer (0) + block.getNumSamples());
    }
    ASSERT_GT (result.size(), 40000u);

    // Skip the start, where the filters still see their silent history.
    double signalEnergy = 0.0, errorEnergy = 0.0;
    for (size_t i = 200; i < result.size(); ++i)
    {
        const double expected = signal (0, i);
        signalEnergy += expected * expected;
        errorEnergy += (result[i] - expected) * (result[i] - expected);
    }
    const double errorDb = 10.0 * std::log10 (errorEnergy / signalEnergy);
    EXPECT_LT (errorDb, -80.0);
    RecordProperty ("errorDb", std::to_string (errorDb));
}

// 30 kHz at 96000 Hz lies above the 22050 Hz Nyquist frequency of 44100 Hz and would alias to 14.1 kHz.
// The filter, widened by 96000 / 44100, has its -6 dB point at 0.9125 x 22050 = 20.1 kHz; Kaiser's
// estimate of the transition for beta 9 over 2 x 16 output periods, (A - 8) / (2.285 x 32) = 1.13 rad,
// or 7.9 kHz, puts the stopband from about 24 kHz on, where beta 9 gives A = 9 / 0.1102 + 8.7 = 90 dB.
// 30 kHz lies 6 kHz into it; 85 dB leaves room for the table's interpolation error (60 dB is the
// figure the product needs).
TEST (ResamplerQuality, ContentAboveTheNewNyquistIsRemoved)
{
    const double frequency = 30000.0;
    const auto signal = [&] (size_t, size_t i) { return float (std::sin (2.0 * pi * frequency * double (i) / 96000.0)); };
    Resampler down;
    down.prepare (parameters (1, 96000.0f, 44100.0f, false));

    double energy = 0.0;
    size_t count = 0;
    size_t position = 0;
    for (int call = 0; call < 40; ++call)
    {
        const auto block = runCall (down, signal, position);
        if (call == 0)
            continue;
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            energy += double (block.getChannelPointer (0)[i]) * block.getChannelPointer (0)[i];
        count += block.getNumSamples();
    }
    // Relative to the input sine's mean square of 1/2.
    const double levelDb = 10.0 * std::log10 (energy / double (count) / 0.5);
    EXPECT_LT (levelDb, -85.0);
    RecordProperty ("levelDb", std::to_string (levelDb));
}
} // namespace
