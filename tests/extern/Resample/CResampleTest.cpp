#include "Algorithms/ResampleInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Direct access to the tables of a float and a 16-bit converter.
class FloatProbe : public CResampleFloat
{
public:
    using CResampleFloat::CResampleFloat;
    const float* table() const { return static_cast<const float*> (filterTable); }
    const float* differences() const { return static_cast<const float*> (tableDifferences); }
};

class IntProbe : public CResampleInt
{
public:
    using CResampleInt::CResampleInt;
    const int16_t* table() const { return static_cast<const int16_t*> (filterTable); }
    const int16_t* differences() const { return static_cast<const int16_t*> (tableDifferences); }
};

struct Destroy
{
    void operator() (CResampleBase* instance) const { ResampleDestroyInstance (&instance); }
};
using Instance = std::unique_ptr<CResampleBase, Destroy>;

Instance makeInstance (int interpolatorLength, int maxInputFrames, int numChannels, int sampleType = ResampleSampleFloat)
{
    CResampleBase* handle = nullptr;
    EXPECT_EQ (ResampleCreateInstance (&handle, interpolatorLength, maxInputFrames, numChannels, sampleType, 0), ResampleResultOk);
    return Instance (handle);
}

// Outputs a stream of totalInput frames should have given: output k lies at input time k x in / out
// after the held-back history, and is produced once that time is inside the processed frames. Exact
// in integers; `tie` tells whether the last output lies exactly on the boundary.
int64_t exactOutputs (int64_t totalInput, int history, int64_t inRate, int64_t outRate, bool& tie)
{
    const int64_t processed = totalInput - history;
    tie = false;
    if (processed <= 0)
        return 0;
    tie = (processed * outRate) % inRate == 0;
    return (processed * outRate + inRate - 1) / inRate;
}

long double referenceEntry (int i, int tableSize, long double cutoff)
{
    // The design: a Kaiser window (beta 9) over one wing times sin (pi x c) / (pi x), with pi as the
    // float 3.1415927; the Bessel function comes from the standard library here.
    const long double floatPi = (long double) 3.1415927f;
    const long double x = (long double) i / 256.0L;
    const long double r = (long double) i / (long double) (tableSize - 1);
    const long double window = std::cyl_bessel_il (0.0L, 9.0L * std::sqrt (1.0L - r * r)) / std::cyl_bessel_il (0.0L, 9.0L);
    return window * std::sin (floatPi * x * cutoff) / (floatPi * x);
}

// The float filter as it was before channels shared their coefficients: every channel interpolates
// each coefficient again. It reads the instance's own table, so it is the reference whatever the
// filter's length, cut-off or window.
class PerChannelResampleFloat : public CResampleFloat
{
public:
    PerChannelResampleFloat (int interpolatorLength, int maxInputFrames, int numChannels)
        : CResampleFloat (interpolatorLength, maxInputFrames, numChannels)
    {
        EXPECT_EQ (init(), ResampleResultOk);
    }

protected:
    void filter (const FilterJob& job) const override
    {
        const auto* frames = static_cast<const float*> (job.frames);
        auto* out = static_cast<float*> (job.output);
        const auto* table = static_cast<const float*> (filterTable);
        const auto* differences = static_cast<const float*> (tableDifferences);
        const int numChannels = job.numChannels;
        const int step = job.tableStep;
        constexpr float fractionScale = 1.0f / float (positionsPerEntry);

        for (int k = 0; k < job.numOutputs; ++k)
        {
            const auto [base, leftStart, rightStart, numLeft, numRight] = wingsFor (job, k);
            for (int c = 0; c < numChannels; ++c)
            {
                const float* x = frames + base * numChannels + c;
                float left = 0.0f;
                auto h = leftStart;
                for (int64_t j = 0; j < numLeft; ++j, h += step, x -= numChannels)
                {
                    const auto entry = h >> 7;
                    left += (table[entry] + float (h & 127) * fractionScale * differences[entry]) * *x;
                }

                x = frames + (base + 1) * numChannels + c;
                float right = 0.0f;
                h = rightStart;
                for (int64_t j = 0; j < numRight; ++j, h += step, x += numChannels)
                {
                    const auto entry = h >> 7;
                    right += (table[entry] + float (h & 127) * fractionScale * differences[entry]) * *x;
                }

                out[size_t (k) * size_t (numChannels) + size_t (c)] = (left + right) * job.gain;
            }
        }
    }
};

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> values (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = values (random);
    return v;
}

// Exact equality of the first n samples, with the first difference in the message.
testing::AssertionResult sameSamples (const float* a, const float* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (! (a[i] == b[i]))
            return testing::AssertionFailure() << "sample " << i << ": " << a[i] << " vs " << b[i];
    return testing::AssertionSuccess();
}

TEST (CResample, Length16HasItsTableCutoffHistoryAndLatencies)
{
    auto instance = makeInstance (16, 1024, 1);
    EXPECT_EQ (instance->getTableSize(), 4096);
    EXPECT_FLOAT_EQ (instance->getCutoff(), 0.9125f);
    EXPECT_EQ (instance->getHistoryLength(), 34);
    EXPECT_FLOAT_EQ (instance->getCutoffScale(), 0.99f);
    // (int) max (34, 17 x max (1, ratio) + 1): 34 up to a ratio of 33 / 17 = 1.94.
    for (float inputRate : { 44100.0f, 11025.0f, 48000.0f, 85000.0f, 85554.0f })
        EXPECT_EQ (instance->getLatency (inputRate, 44100.0f), 34) << inputRate;
    EXPECT_EQ (instance->getLatency (88200.0f, 44100.0f), 35);
    EXPECT_EQ (instance->getLatency (192000.0f, 44100.0f), 75);
    EXPECT_EQ (instance->getLatency (44100.0f, 11025.0f), 69);
}

TEST (CResample, FloatTableIsTheKaiserWindowedSinc)
{
    for (int length : { 1, 16, 120 })
    {
        FloatProbe probe (length, 64, 1);
        ASSERT_EQ (probe.init(), ResampleResultOk);
        const int n = probe.getTableSize();
        ASSERT_EQ (n, length * 256);
        const long double cutoff = probe.getCutoff();
        EXPECT_EQ (probe.table()[0], probe.getCutoff());
        for (int i = 1; i < n; ++i)
        {
            // Stored as float: half an ulp of values below 1, plus the double computation.
            ASSERT_NEAR (probe.table()[i], (double) referenceEntry (i, n, cutoff), 1.0e-7) << length << " " << i;
            ASSERT_EQ (probe.differences()[i - 1], probe.table()[i] - probe.table()[i - 1]);
        }
        EXPECT_EQ (probe.differences()[n - 1], 0.0f);
    }
}

TEST (CResample, IntTableIsTheQ15KaiserWindowedSinc)
{
    IntProbe probe (16, 64, 1);
    ASSERT_EQ (probe.init(), ResampleResultOk);
    EXPECT_EQ (probe.table()[0], 29899); // 0.9125 x 32767 = 29899.9, truncated
    for (int i = 1; i < 4096; ++i)
    {
        const long double scaled = referenceEntry (i, 4096, probe.getCutoff()) * 32767.0L;
        // Rounded to the nearest integer; a value within 1e-4 of a half may round either way.
        ASSERT_LE (std::fabs ((long double) probe.table()[i] - scaled), 0.5L + 1.0e-4L) << i;
        ASSERT_EQ (probe.differences()[i - 1], probe.table()[i] - probe.table()[i - 1]);
    }
    EXPECT_EQ (probe.differences()[4095], 0);
}

TEST (CResample, AtEqualRatesTheFirstCallHoldsBackTheHistoryAndOutputKIsInputK)
{
    auto instance = makeInstance (16, 512, 1);
    ResampleSetCutoffScale (instance.get(), 1.0f);
    const int n = 512;
    std::vector<float> input (size_t (3 * n));
    // 441 Hz at 44100 Hz: deep in the passband, where the filter's gain is one to within its ripple.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float (std::sin (2.0 * pi * 0.01 * double (i)));

    std::vector<float> output (size_t (3 * n));
    EXPECT_EQ (instance->getNumOutputFrames (n, 44100.0f, 44100.0f), n - 34);
    EXPECT_EQ (instance->process (input.data(), output.data(), 44100.0f, 44100.0f, 1, n), n - 34);
    EXPECT_EQ (instance->process (input.data() + n, output.data() + n - 34, 44100.0f, 44100.0f, 1, n), n);
    EXPECT_EQ (instance->process (input.data() + 2 * n, output.data() + 2 * n - 34, 44100.0f, 44100.0f, 1, n), n);
    // Past the first 16 outputs (whose left wing still reaches the silent history) output k is input k;
    // the gain error at 441 Hz is far below 1e-4.
    for (int k = 16; k < 3 * n - 34; ++k)
        ASSERT_NEAR (output[size_t (k)], input[size_t (k)], 1.0e-4) << k;
}

struct RatePair
{
    int inputRate;
    int outputRate;
};

void PrintTo (const RatePair& c, std::ostream* os) { *os << c.inputRate << " -> " << c.outputRate; }

std::vector<RatePair> ratePairs()
{
    std::vector<RatePair> pairs;
    for (int rate : { 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 })
    {
        pairs.push_back ({ rate, 44100 });
        if (rate != 44100)
            pairs.push_back ({ 44100, rate });
    }
    return pairs;
}

std::string pairName (const testing::TestParamInfo<RatePair>& info)
{
    return std::to_string (info.param.inputRate) + "to" + std::to_string (info.param.outputRate);
}

class CResampleRates : public testing::TestWithParam<RatePair>
{
};

// Variable blocks, including empty ones and ones shorter than the history: each call writes exactly
// the predicted count, and the running total is the exact count of the stream so far.
TEST_P (CResampleRates, PredictedOutputFramesAreThoseProduced)
{
    const auto [inRate, outRate] = GetParam();
    const int maxBlock = 1500;
    auto instance = makeInstance (16, maxBlock, 2);
    const int history = instance->getLatency (float (inRate), float (outRate));

    std::mt19937 random (1234);
    std::uniform_int_distribution<int> sizes (0, maxBlock);
    std::vector<float> input (size_t (2 * maxBlock), 0.1f);
    std::vector<float> output (size_t (2 * (maxBlock * 5 + 8)));
    int64_t totalInput = 0;
    int64_t totalOutput = 0;
    for (int call = 0; call < 300; ++call)
    {
        const int n = call == 0 ? 7 : sizes (random);
        const int predicted = instance->getNumOutputFrames (n, float (inRate), float (outRate));
        ASSERT_GE (predicted, 0);
        ASSERT_LE (predicted, int (output.size() / 2));
        ASSERT_EQ (instance->process (input.data(), output.data(), float (inRate), float (outRate), 2, n), predicted) << call;
        ASSERT_EQ (instance->getHistoryLength(), history);
        totalInput += n;
        totalOutput += predicted;
        bool tie = false;
        const auto exact = exactOutputs (totalInput, history, inRate, outRate, tie);
        if (tie)
        {
            ASSERT_TRUE (totalOutput == exact || totalOutput == exact + 1) << call;
        }
        else
        {
            ASSERT_EQ (totalOutput, exact) << call;
        }
    }
}

// Fixed output: the input asked for always yields the block, and what is left over stays below one
// input frame's worth of outputs (after the first call's generous estimate).
TEST_P (CResampleRates, FixedOutputDeliversEveryBlockFromTheInputItAskedFor)
{
    const auto [inRate, outRate] = GetParam();
    const int block = 1024;
    auto instance = makeInstance (16, 8192, 1);
    const int first = instance->getNumInputFramesNeeded (block, float (inRate), float (outRate));
    const double step = double (inRate) / double (outRate);
    EXPECT_EQ (first, int (std::ceil (block * step + std::max (34.0, std::max (1.0, step) * 17.0 + 1.0))));

    std::vector<float> input (8192, 0.1f);
    std::vector<float> output (static_cast<size_t> (block));
    int64_t totalInput = 0;
    for (int call = 0; call < 200; ++call)
    {
        const int needed = instance->getNumInputFramesNeeded (block, float (inRate), float (outRate));
        ASSERT_GE (needed, 0);
        ASSERT_LE (needed, first) << call;
        ASSERT_EQ (instance->processToFixedOutput (input.data(), output.data(), float (inRate), float (outRate), 1, needed, block), block);
        totalInput += needed;
        bool tie = false;
        const auto exact = exactOutputs (totalInput, instance->getHistoryLength(), inRate, outRate, tie);
        const auto produced = int64_t (call + 1) * block + instance->getCarryOverFrames();
        ASSERT_TRUE (produced == exact || (tie && produced == exact + 1)) << call;
        if (call > 0)
        {
            ASSERT_LE (instance->getCarryOverFrames(), int (std::ceil (double (outRate) / double (inRate)))) << call;
        }
    }
}

// An interleaved instance interpolates each output's coefficients once for all its channels; every
// channel must still come out bit for bit as the per-channel filter gives it, for any channel count
// (9 needs two passes; 2 to 8 go through the side-by-side window, 4 fills its vector and 5 needs a
// second), filter length and block sequence.
void checkSharedCoefficients (int inRate, int outRate, std::initializer_list<int> lengths)
{
    constexpr int maxBlock = 600;
    for (const int length : lengths)
    {
        for (const int channels : { 1, 2, 3, 4, 5, 8, 9 })
        {
            auto shared = makeInstance (length, maxBlock, channels);
            PerChannelResampleFloat reference (length, maxBlock, channels);
            std::mt19937 random { unsigned (channels) };
            std::uniform_int_distribution<int> sizes (0, maxBlock);
            std::vector<float> a (size_t (channels * (maxBlock * 5 + 8))), b (a.size());
            for (int call = 0; call < 12; ++call)
            {
                const int n = call == 0 ? 7 : sizes (random);
                const auto input = noise (size_t (n * channels), unsigned (100 * call + channels));
                const int produced = shared->process (input.data(), a.data(), float (inRate), float (outRate), channels, n);
                ASSERT_EQ (produced, reference.process (input.data(), b.data(), float (inRate), float (outRate), channels, n));
                ASSERT_GE (produced, 0);
                ASSERT_TRUE (sameSamples (a.data(), b.data(), size_t (produced * channels)))
                    << inRate << " -> " << outRate << ", length " << length << ", " << channels << " channels, call " << call;
            }
        }
    }
}

// One-channel instances in lockstep share each output's coefficients; each instance's output and
// stream must stay those of its own calls through the per-channel filter, with a gain of its own,
// through both the plain and the fixed-output path.
void checkLockstep (int inRate, int outRate, int length)
{
    constexpr int maxBlock = 1500;
    constexpr int fixedBlock = 512;
    for (const int count : { 1, 2, 4, 5, 8 })
    {
        for (const bool fixedOutput : { false, true })
        {
            std::vector<Instance> group;
            std::vector<std::unique_ptr<PerChannelResampleFloat>> alone;
            std::vector<CResampleFloat*> members;
            for (int i = 0; i < count; ++i)
            {
                group.push_back (makeInstance (length, maxBlock, 1));
                alone.push_back (std::make_unique<PerChannelResampleFloat> (length, maxBlock, 1));
                const float scale = 1.0f + 0.25f * float (i);
                ASSERT_EQ (ResampleSetCutoffScale (group.back().get(), scale), ResampleResultOk);
                ASSERT_EQ (alone.back()->setCutoffScale (scale), ResampleResultOk);
                members.push_back (static_cast<CResampleFloat*> (group.back().get()));
            }

            std::mt19937 random { unsigned (count) };
            std::uniform_int_distribution<int> sizes (0, maxBlock / 3);
            std::vector<std::vector<float>> a (size_t (count), std::vector<float> (size_t (maxBlock * 5 + 8)));
            auto b = a;
            for (int call = 0; call < 12; ++call)
            {
                const int n = fixedOutput ? group[0]->getNumInputFramesNeeded (fixedBlock, float (inRate), float (outRate))
                                          : (call == 0 ? 7 : sizes (random));
                ASSERT_GE (n, 0);
                std::vector<std::vector<float>> inputs;
                std::vector<const float*> in;
                std::vector<float*> out;
                for (int i = 0; i < count; ++i)
                {
                    inputs.push_back (noise (size_t (n), unsigned (1000 * call + i)));
                    in.push_back (inputs.back().data());
                    out.push_back (a[size_t (i)].data());
                }

                const int produced = fixedOutput
                                         ? CResampleFloat::processToFixedOutputLockstep (members.data(), count, in.data(), out.data(),
                                                                                         float (inRate), float (outRate), n, fixedBlock)
                                         : CResampleFloat::processLockstep (members.data(), count, in.data(), out.data(), float (inRate),
                                                                            float (outRate), n);
                ASSERT_GE (produced, 0);
                for (int i = 0; i < count; ++i)
                {
                    auto& reference = *alone[size_t (i)];
                    const int own = fixedOutput
                                        ? reference.processToFixedOutput (in[size_t (i)], b[size_t (i)].data(), float (inRate),
                                                                          float (outRate), 1, n, fixedBlock)
                                        : reference.process (in[size_t (i)], b[size_t (i)].data(), float (inRate), float (outRate), 1, n);
                    ASSERT_EQ (produced, own) << "instance " << i << ", call " << call;
                    ASSERT_TRUE (sameSamples (a[size_t (i)].data(), b[size_t (i)].data(), size_t (own)))
                        << inRate << " -> " << outRate << ", length " << length << ", " << count << " instances, fixed output "
                        << fixedOutput << ", instance " << i << ", call " << call;
                    ASSERT_EQ (group[size_t (i)]->getTime(), reference.getTime());
                    ASSERT_EQ (group[size_t (i)]->getCarryOverFrames(), reference.getCarryOverFrames());
                }
            }
        }
    }
}

TEST_P (CResampleRates, SharedCoefficientsGiveThePerChannelFilterBitForBit)
{
    checkSharedCoefficients (GetParam().inputRate, GetParam().outputRate, { 16, 32 });
}

TEST_P (CResampleRates, LockstepInstancesGiveTheirOwnCallsBitForBit)
{
    checkLockstep (GetParam().inputRate, GetParam().outputRate, 16);
}

INSTANTIATE_TEST_SUITE_P (Table, CResampleRates, testing::ValuesIn (ratePairs()), pairName);

// Steep downsampling widens the wings until an output reaches over more than half of the side-by-side
// window (256 frames): 44100 -> 11025 Hz at length 32 just fits (2 x 128 taps), 44100 -> 4410 Hz
// (2 x 160 taps at length 16) and 96000 -> 8000 Hz do not, and are filtered channel by channel.
// Either way the outputs are the per-channel filter's.
TEST (CResample, OutputsReachingBeyondTheWindowStayBitForBit)
{
    for (const auto& [inRate, outRate] : { RatePair { 44100, 11025 }, RatePair { 44100, 4410 }, RatePair { 96000, 8000 } })
    {
        checkSharedCoefficients (inRate, outRate, { 16, 32 });
        checkLockstep (inRate, outRate, 32);
    }
}

// The tap counts taken from a quotient and remainder per table step are wingsFor's divisions, for
// steps from the finest to the coarsest, over every phase (an irrational output step), phases of 0
// (integer steps: the right wing then starts a whole step in) and the clamps at both ends of a job.
TEST (CResample, TapCountsWithoutDivisionAreThoseOfTheDivision)
{
    class WingsProbe : public CResampleFloat
    {
    public:
        using CResampleFloat::CResampleFloat;

        testing::AssertionResult sameWings (int tableStep, double startTime, double step, int numOutputs, int endFrame) const
        {
            const FilterJob job { nullptr, nullptr, 1, numOutputs, startTime, step, tableStep, 1.0f, 0, endFrame };
            const auto counts = tapCountsFor (tableStep);
            for (int k = 0; k < numOutputs; ++k)
            {
                const auto a = wingsFor (job, k);
                const auto b = wingsFor (job, k, counts);
                if (a.base != b.base || a.leftStart != b.leftStart || a.rightStart != b.rightStart || a.numLeft != b.numLeft
                    || a.numRight != b.numRight)
                    return testing::AssertionFailure() << "output " << k << ": " << a.numLeft << "/" << a.numRight << " taps vs "
                                                       << b.numLeft << "/" << b.numRight;
            }
            return testing::AssertionSuccess();
        }
    };

    for (const int length : { 1, 2, 16, 32, 120 })
    {
        const WingsProbe probe (length, 64, 1);
        for (const int tableStep : { 1, 2, 3, 127, 128, 129, 255, 256, 257, 3277, 7526, 8192, 16384, 30105, 32767, 32768 })
        {
            for (const double step : { 0.6180339887498949, 1.0, 0.5, 3.0, 1.0883977900552486 })
            {
                const int numOutputs = 3000;
                const auto endFrame = int (3.0 + step * numOutputs) + 5;
                ASSERT_TRUE (probe.sameWings (tableStep, 3.0, step, numOutputs, endFrame))
                    << "length " << length << ", table step " << tableStep << ", step " << step;
            }
        }
    }
}

// Many thousand calls: the count of outputs equals the exact count of the stream, so the long-run
// ratio is the rate ratio with no drift. Length 1 keeps the filtering cheap; the bookkeeping is the same.
TEST (CResample, LongRunCountHasNoDrift)
{
    for (const auto& [inRate, outRate] : std::vector<RatePair> { { 48000, 44100 }, { 44100, 48000 }, { 44100, 96000 },
                                                                  { 47999, 44100 }, { 44100, 11025 }, { 192000, 44100 } })
    {
        auto instance = makeInstance (1, 1024, 1);
        std::vector<float> input (1024, 0.0f);
        std::vector<float> output (1024 * 5);
        int64_t totalInput = 0;
        int64_t totalOutput = 0;
        for (int call = 0; call < 20000; ++call)
        {
            totalOutput += instance->process (input.data(), output.data(), float (inRate), float (outRate), 1, 1024);
            totalInput += 1024;
        }
        bool tie = false;
        const auto exact = exactOutputs (totalInput, instance->getHistoryLength(), inRate, outRate, tie);
        EXPECT_TRUE (totalOutput == exact || (tie && totalOutput == exact + 1)) << inRate << " " << outRate << ": " << totalOutput << " vs " << exact;
    }
}

// The fixed-output path carries over and hands out exactly the sample sequence plain calls produce,
// also when given far more input than the block needs (the carry-over grows instead of overflowing).
TEST (CResample, FixedOutputDeliversThePlainStreamInOrder)
{
    const float inRate = 22050.0f;
    const float outRate = 44100.0f;
    auto plain = makeInstance (16, 4096, 1);
    auto fixed = makeInstance (16, 4096, 1);

    std::vector<float> input (40000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float (std::sin (0.05 * double (i)) + 0.3 * std::sin (0.31 * double (i)));

    std::vector<float> reference (input.size() * 3);
    int referenceCount = 0;
    for (size_t offset = 0; offset < input.size(); offset += 1000)
        referenceCount += plain->process (input.data() + offset, reference.data() + referenceCount, inRate, outRate, 1, 1000);

    std::vector<float> delivered;
    std::vector<float> block (256);
    size_t offset = 0;
    const int sizes[] = { 4000, 0, 10, 3000, 1, 128, 5000 };
    for (int call = 0; offset < input.size(); ++call)
    {
        const int n = std::min (int (input.size() - offset), sizes[call % 7]);
        const int written = fixed->processToFixedOutput (input.data() + offset, block.data(), inRate, outRate, 1, n, 256);
        ASSERT_GE (written, 0);
        ASSERT_LE (written, 256);
        delivered.insert (delivered.end(), block.begin(), block.begin() + written);
        offset += size_t (n);
    }
    // Drain what is carried over.
    while (fixed->getCarryOverFrames() > 0)
    {
        const int written = fixed->processToFixedOutput (nullptr, block.data(), inRate, outRate, 1, 0, 256);
        delivered.insert (delivered.end(), block.begin(), block.begin() + written);
    }
    ASSERT_EQ (int (delivered.size()), referenceCount);
    // The same samples; only the read time's last bits may differ with the chunking (a time step of
    // 2^-15 frames changes a sample of these slow sines by less than 1e-5).
    for (size_t i = 0; i < delivered.size(); ++i)
        ASSERT_NEAR (delivered[i], reference[i], 1.0e-5f) << i;
}

TEST (CResample, ReachingTheEndOfTheBufferIsRefusedNotOverrun)
{
    // Largest block 0: the buffer still holds the widest history the reserve allows, and no more.
    auto instance = makeInstance (16, 0, 1);
    std::vector<float> input (100000, 0.5f);
    std::vector<float> output (200000, 0.0f);
    int accepted = 0;
    int refusedAt = -1;
    for (int n = 1000; n < 100000; n += 1000)
    {
        const int predicted = instance->getNumOutputFrames (n, 44100.0f, 44100.0f);
        if (predicted < 0)
        {
            refusedAt = n;
            EXPECT_EQ (instance->process (input.data(), output.data(), 44100.0f, 44100.0f, 1, n), -ResampleResultInvalidArgument);
            break;
        }
        accepted = n;
    }
    ASSERT_GT (accepted, 1000);
    ASSERT_GT (refusedAt, 0);
    EXPECT_TRUE (instance->isFirstCallPending());
    EXPECT_EQ (instance->process (input.data(), output.data(), 44100.0f, 44100.0f, 1, accepted), accepted - 34);
}

TEST (CResample, RateChangeGrowsTheHistoryAndKeepsPredictionsExact)
{
    auto instance = makeInstance (16, 2048, 1);
    std::vector<float> input (2048, 0.25f);
    std::vector<float> output (8192);
    for (int call = 0; call < 4; ++call)
        ASSERT_EQ (instance->process (input.data(), output.data(), 44100.0f, 44100.0f, 1, 1000),
                   call == 0 ? 1000 - 34 : 1000);
    EXPECT_EQ (instance->getHistoryLength(), 34);

    // Down to a quarter: the wing widens four times, the history grows to 17 x 4 + 1 = 69.
    for (int call = 0; call < 6; ++call)
    {
        const int predicted = instance->getNumOutputFrames (1000, 44100.0f, 11025.0f);
        ASSERT_EQ (instance->process (input.data(), output.data(), 44100.0f, 11025.0f, 1, 1000), predicted);
        EXPECT_EQ (instance->getHistoryLength(), 69);
        // The look-ahead grew by 35 frames, which the first call at the new rate fills.
        EXPECT_NEAR (predicted, call == 0 ? 250 - 35 / 4 : 250, 1);
    }
    // A constant input comes out at the constant: gain 0.99 x 1/4 x the wider filter's sum of taps.
    EXPECT_NEAR (output[100], 0.25f * 0.99f, 1.0e-4f);
}

TEST (CResample, ResetStartsTheStreamAgain)
{
    auto instance = makeInstance (16, 1024, 1);
    std::vector<float> input (1024);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float (std::sin (0.1 * double (i)));
    std::vector<float> first (2048), second (2048);
    const int a = instance->process (input.data(), first.data(), 48000.0f, 44100.0f, 1, 1024);
    instance->process (input.data(), second.data(), 48000.0f, 44100.0f, 1, 1024);
    instance->reset();
    EXPECT_TRUE (instance->isFirstCallPending());
    EXPECT_EQ (instance->getHistoryLength(), 34);
    const int b = instance->process (input.data(), second.data(), 48000.0f, 44100.0f, 1, 1024);
    ASSERT_EQ (a, b);
    for (int i = 0; i < a; ++i)
        ASSERT_EQ (first[size_t (i)], second[size_t (i)]);
}

TEST (CResample, ChannelsAreFilteredAlike)
{
    auto stereo = makeInstance (16, 1024, 2);
    auto mono = makeInstance (16, 1024, 1);
    std::vector<float> left (1024), interleaved (2048);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = float (std::sin (0.07 * double (i)));
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = -2.0f * left[i];
    }
    std::vector<float> stereoOut (4096), monoOut (2048);
    for (int call = 0; call < 3; ++call)
    {
        const int n = stereo->process (interleaved.data(), stereoOut.data(), 44100.0f, 48000.0f, 2, 1024);
        ASSERT_EQ (mono->process (left.data(), monoOut.data(), 44100.0f, 48000.0f, 1, 1024), n);
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (stereoOut[size_t (2 * k)], monoOut[size_t (k)]);
            ASSERT_FLOAT_EQ (stereoOut[size_t (2 * k + 1)], -2.0f * monoOut[size_t (k)]);
        }
    }
}

// Instances that are not alike (another filter length) or not in step (one had a call more) cannot
// share coefficients: each is filtered on its own and still gives its own calls' output.
TEST (CResample, LockstepOfUnlikeInstancesFiltersEachOnItsOwn)
{
    for (const bool unlikeLength : { true, false })
    {
        auto first = makeInstance (16, 2048, 1);
        auto second = makeInstance (unlikeLength ? 8 : 16, 2048, 1);
        PerChannelResampleFloat firstAlone (16, 2048, 1), secondAlone (unlikeLength ? 8 : 16, 2048, 1);
        if (! unlikeLength)
        {
            const auto head = noise (100, 1);
            std::vector<float> scratch (1024);
            ASSERT_GE (second->process (head.data(), scratch.data(), 48000.0f, 44100.0f, 1, 100), 0);
            ASSERT_GE (secondAlone.process (head.data(), scratch.data(), 48000.0f, 44100.0f, 1, 100), 0);
        }

        CResampleFloat* members[] = { static_cast<CResampleFloat*> (first.get()), static_cast<CResampleFloat*> (second.get()) };
        std::vector<float> a0 (2048), a1 (2048), b0 (2048), b1 (2048);
        for (int call = 0; call < 4; ++call)
        {
            const auto x0 = noise (1000, unsigned (10 + call)), x1 = noise (1000, unsigned (20 + call));
            const float* in[] = { x0.data(), x1.data() };
            float* out[] = { a0.data(), a1.data() };
            const int produced = CResampleFloat::processLockstep (members, 2, in, out, 48000.0f, 44100.0f, 1000);
            const int own0 = firstAlone.process (x0.data(), b0.data(), 48000.0f, 44100.0f, 1, 1000);
            const int own1 = secondAlone.process (x1.data(), b1.data(), 48000.0f, 44100.0f, 1, 1000);
            ASSERT_EQ (produced, own0);
            ASSERT_TRUE (sameSamples (a0.data(), b0.data(), size_t (own0))) << unlikeLength << " call " << call;
            ASSERT_TRUE (sameSamples (a1.data(), b1.data(), size_t (own1))) << unlikeLength << " call " << call;
        }
    }
}

// A call one instance of the group refuses (more input than it holds: 256 frames plus the room the
// history may grow into at length 16, 17291 in all) changes none of them, and bad groups are refused.
TEST (CResample, LockstepRefusalChangesNoInstance)
{
    auto roomy = makeInstance (16, 4096, 1);
    auto small = makeInstance (16, 256, 1);
    PerChannelResampleFloat roomyAlone (16, 4096, 1), smallAlone (16, 256, 1);
    CResampleFloat* members[] = { static_cast<CResampleFloat*> (roomy.get()), static_cast<CResampleFloat*> (small.get()) };
    const auto big = noise (19000, 3);
    std::vector<float> a0 (24000), a1 (24000), b0 (24000), b1 (24000);
    const float* in[] = { big.data(), big.data() };
    float* out[] = { a0.data(), a1.data() };
    ASSERT_GT (roomy->getNumOutputFrames (19000, 44100.0f, 48000.0f), 0);
    EXPECT_EQ (CResampleFloat::processLockstep (members, 2, in, out, 44100.0f, 48000.0f, 19000), -ResampleResultInvalidArgument);
    EXPECT_EQ (CResampleFloat::processToFixedOutputLockstep (members, 2, in, out, 44100.0f, 48000.0f, 19000, 64),
               -ResampleResultInvalidArgument);
    EXPECT_EQ (CResampleFloat::processLockstep (members, 0, in, out, 44100.0f, 48000.0f, 10), -ResampleResultInvalidArgument);
    EXPECT_EQ (CResampleFloat::processLockstep (members, CResampleFloat::maxLockstepInstances + 1, in, out, 44100.0f, 48000.0f, 10),
               -ResampleResultInvalidArgument);
    EXPECT_TRUE (roomy->isFirstCallPending());
    EXPECT_TRUE (small->isFirstCallPending());

    const int produced = CResampleFloat::processLockstep (members, 2, in, out, 44100.0f, 48000.0f, 200);
    ASSERT_EQ (produced, roomyAlone.process (big.data(), b0.data(), 44100.0f, 48000.0f, 1, 200));
    ASSERT_EQ (produced, smallAlone.process (big.data(), b1.data(), 44100.0f, 48000.0f, 1, 200));
    EXPECT_TRUE (sameSamples (a0.data(), b0.data(), size_t (produced)));
    EXPECT_TRUE (sameSamples (a1.data(), b1.data(), size_t (produced)));
}

// A full-scale square wave overshoots by the filter's Gibbs ripple (about 9 %). Stored as 16 bits
// that overshoot must clip at the rails; wrapping would turn it into a full-scale click of the
// opposite sign. The float converter, clipped, is the reference. At 48000 -> 44100 Hz the wings have
// 2 x 18 taps; each coefficient is off by at most 1.5 Q15 units (0.5 from the table's rounding, 1 from
// the truncated interpolation), i.e. 1.5 LSB at full scale, and the final shifts and the Q15 gain add
// about 3 LSB: at most 57 LSB apart, while a wrap is 65536 off.
TEST (CResampleInt, FullScaleOvershootSaturates)
{
    auto instance = makeInstance (16, 4096, 1, ResampleSampleInt16);
    auto reference = makeInstance (16, 4096, 1);
    ResampleSetCutoffScale (instance.get(), 1.0f);
    ResampleSetCutoffScale (reference.get(), 1.0f);
    std::vector<int16_t> input (4096);
    std::vector<float> floatInput (4096);
    for (size_t i = 0; i < input.size(); ++i)
    {
        input[i] = (i / 200) % 2 == 0 ? int16_t (32767) : int16_t (-32768);
        floatInput[i] = float (input[i]);
    }
    std::vector<int16_t> output (4096);
    std::vector<float> floatOutput (4096);
    const int n = instance->process (input.data(), output.data(), 48000.0f, 44100.0f, 1, 4096);
    ASSERT_EQ (reference->process (floatInput.data(), floatOutput.data(), 48000.0f, 44100.0f, 1, 4096), n);

    int clipped = 0;
    for (int k = 0; k < n; ++k)
    {
        const float expected = std::clamp (floatOutput[size_t (k)], -32768.0f, 32767.0f);
        ASSERT_NEAR (float (output[size_t (k)]), expected, 57.0f) << k;
        clipped += floatOutput[size_t (k)] > 32767.0f || floatOutput[size_t (k)] < -32768.0f;
    }
    EXPECT_GT (clipped, 20); // the overshoot is really there
}

TEST (CResampleInt, ConvertsASineAccurately)
{
    auto instance = makeInstance (16, 2048, 1, ResampleSampleInt16);
    ResampleSetCutoffScale (instance.get(), 1.0f);
    const double frequency = 1000.0;
    std::vector<int16_t> input (48000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = int16_t (std::lround (16000.0 * std::sin (2.0 * pi * frequency * double (i) / 48000.0)));
    std::vector<int16_t> output (50000);
    int produced = 0;
    for (size_t offset = 0; offset < input.size(); offset += 1000)
        produced += instance->process (input.data() + offset, output.data() + produced, 48000.0f, 44100.0f, 1, 1000);

    // Output k lies at input time k x 48000 / 44100. Q15 coefficients and 16-bit rounding of the input
    // (1/2 LSB of 16000, -93 dB) and output leave the error about 80 dB below the signal; 60 dB is
    // the figure asked for.
    double signal = 0.0, error = 0.0;
    for (int k = 100; k < produced - 100; ++k)
    {
        const double expected = 16000.0 * std::sin (2.0 * pi * frequency * double (k) / 44100.0);
        signal += expected * expected;
        error += (output[size_t (k)] - expected) * (output[size_t (k)] - expected);
    }
    EXPECT_LT (10.0 * std::log10 (error / signal), -60.0);
}
} // namespace
