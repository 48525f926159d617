/*
 * Exercises the handle functions end to end on the embedded model: the codes they return, the
 * counts they ask for and the place of the stems in the output. A test creates an instance into a
 * Handle, which frees it at scope end, and longer runs go through a ProtocolDriver borrowing that
 * handle. The driver asks how many samples are needed, feeds exactly that many and appends the
 * delivered blocks, so output sample i can be compared with the test signal at i minus the delay.
 * That comparison relies on the input position moving on only after a successful call.
 */
#include "EmbeddedModel.h"
#include "StemsInstance.h"
#include "StemsInterface.h"
#include "StemsTestSignals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
using tavrin::StemsInstance;
using namespace stemstest;

// Owns a handle for a test and destroys it at the end.
struct Handle
{
    // Runs on an early return from a failed ASSERT too. A handle that was never filled is fine
    // here, since destroying a null instance is accepted.
    ~Handle() { stemsDestroyInstance (&instance); }
    StemsInstance* instance = nullptr;
};

// Drives a handle through its calling protocol with the test signal, keeping every output block.
class ProtocolDriver
{
public:
    // Keeps the address of the caller's handle without owning it, so the Handle must outlive the
    // driver.
    ProtocolDriver (StemsInstance** handleToDrive, size_t numChannelsToUse, double sampleRateToUse, size_t blockSizeToUse)
        : handle (handleToDrive),
          numChannels (numChannelsToUse),
          sampleRate (sampleRateToUse),
          blockSize (blockSizeToUse),
          output (4 * numChannels)
    {
    }

    // Makes one protocol call and returns its code. A failed call leaves consumed and output as
    // they were, but its needed count is still recorded.
    int call()
    {
        // The count has to be asked for again before each call because it varies with what the
        // instance has buffered, and it can be 0.
        const auto needed = stemsGetNumInputSamplesNeeded (handle);
        neededCounts.push_back (needed);

        std::vector<std::vector<float>> in;
        std::vector<const float*> inPointers;

        for (size_t c = 0; c < numChannels; ++c)
            in.push_back (testSamples (sampleRate, c, consumed, needed));

        // Pointers are taken once all channels are in place. When no input is needed they may be
        // null, but the pointer array itself still has one entry per channel.
        for (auto& channel : in)
            inPointers.push_back (channel.data());

        // The fill value exposes unwritten samples: four stems left at -7 would sum to -28, far
        // beyond the tolerances of the stem sum checks.
        std::vector<std::vector<float>> out (4 * numChannels, std::vector<float> (blockSize, -7.0f));
        std::vector<float*> outPointers;

        for (auto& channel : out)
            outPointers.push_back (channel.data());

        const auto code = stemsProcess (handle, inPointers.data(), needed, outPointers.data());

        if (code == 0)
        {
            // Advancing by exactly what was taken keeps the test signal continuous from call to
            // call; a gap or repeat here would look like a wrong delay.
            consumed += needed;

            for (size_t c = 0; c < out.size(); ++c)
                output[c].insert (output[c].end(), out[c].begin(), out[c].end());
        }

        return code;
    }

    StemsInstance** handle;
    // Must stay declared before output, whose initialiser reads this member to size itself.
    size_t numChannels;
    double sampleRate;
    size_t blockSize;
    size_t consumed = 0;
    Streams output;
    std::vector<size_t> neededCounts;
};

TEST (StemsInterface, EmbeddedModelIsTheFixture)
{
    std::ifstream file (TALVO_STEMS_TEST_MODEL, std::ios::binary);
    const std::vector<char> expected ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, so this stops the test before two empty models
    // could compare equal.
    ASSERT_FALSE (expected.empty());
    // Has to be an ASSERT: the comparison below reads expected.size() bytes from the embedded data
    // without knowing where that ends.
    ASSERT_EQ (tavrin::getEmbeddedModelSize(), expected.size());
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), tavrin::getEmbeddedModelData()));
}

TEST (StemsInterface, CreationChecksItsArguments)
{
    struct Case
    {
        int channels;
        float sampleRate;
        int blockSize;
        int threads;
        int expected;
    };

    // NaN compares false with both limits, so a range check that only rejects values below or
    // above them would let it through.
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The rows sit on both sides of each limit. The largest block scales with the rate: 128000 at
    // 44.1 kHz becomes 128000 x 48000 / 44100 = 139319.7 at 48 kHz, where 139320 passes and 139321
    // does not.
    for (const auto& c : { Case { 2, 44100.0f, 1024, 4, 0 },
                           Case { 1, 11025.0f, 1024, 1, 0 },
                           Case { 2, 192000.0f, 1024, 4, 0 },
                           Case { 2, 11024.9f, 1024, 4, 4 },
                           Case { 2, 192000.1f, 1024, 4, 4 },
                           Case { 2, nan, 1024, 4, 4 },
                           Case { 0, 44100.0f, 1024, 4, 4 },
                           Case { 3, 44100.0f, 1024, 4, 4 },
                           Case { 2, 44100.0f, 1024, 0, 4 },
                           Case { 2, 44100.0f, 0, 4, 4 },
                           Case { 2, 44100.0f, -5, 4, 4 },
                           Case { 2, 44100.0f, 128000, 4, 0 },
                           Case { 2, 44100.0f, 128001, 4, 4 },
                           Case { 2, 48000.0f, 139320, 4, 0 },
                           Case { 2, 48000.0f, 139321, 4, 4 } })
    {
        // Each row needs its own empty handle, as creating into an occupied one returns 3 whatever
        // the arguments.
        Handle handle;
        EXPECT_EQ (stemsCreateInstance (&handle.instance, c.channels, c.sampleRate, c.blockSize, c.threads, false), c.expected)
            << c.channels << " channels, " << c.sampleRate << " Hz, block " << c.blockSize << ", " << c.threads << " threads";
        EXPECT_EQ (handle.instance != nullptr, c.expected == 0);
    }

    EXPECT_EQ (stemsCreateInstance (nullptr, 2, 44100.0f, 1024, 4, false), 4);
}

TEST (StemsInterface, ASecondCreationKeepsTheFirstInstance)
{
    Handle handle;
    ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, 44100.0f, 1024, 4, false), 0);
    auto* first = handle.instance;
    // These arguments differ from the first set but are valid, so the refusal can only come from
    // the handle being occupied.
    EXPECT_EQ (stemsCreateInstance (&handle.instance, 1, 48000.0f, 512, 2, false), 3);
    EXPECT_EQ (handle.instance, first);
    EXPECT_EQ (stemsGetNumInputSamplesNeeded (&handle.instance), 1024u);

    ProtocolDriver driver (&handle.instance, 2, 44100.0, 1024);
    EXPECT_EQ (driver.call(), 0);
}

TEST (StemsInterface, WithoutAnInstanceNothingHappens)
{
    StemsInstance* empty = nullptr;
    float sample = 0.0f;
    const float* in[] = { &sample, &sample };
    // All eight output pointers are null, so the calls below must return before touching any
    // buffer.
    float* out[8] = {};
    EXPECT_EQ (stemsProcess (&empty, in, 1, out), 2);
    EXPECT_EQ (stemsProcess (nullptr, in, 1, out), 2);
    EXPECT_EQ (stemsSetParameter (&empty, 0, 0.5f), 2);
    EXPECT_EQ (stemsGetLatency (&empty), 0u);
    EXPECT_EQ (stemsGetInputBlockSize (&empty), 0u);
    EXPECT_EQ (stemsGetNumInputSamplesNeeded (&empty), 0u);
    // The same value as the offset of stem 0, so a caller cannot tell a missing instance from this
    // result alone.
    EXPECT_EQ (stemsGetStemChannelOffset (&empty, 1), 0);
    stemsDestroyInstance (&empty);
    stemsDestroyInstance (nullptr);
}

TEST (StemsInterface, ParametersAreCheckedAndOnlyIsolationIdsSucceed)
{
    Handle handle;
    ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, 44100.0f, 1024, 4, false), 0);
    auto& algorithm = handle.instance->getAlgorithm();

    struct Case
    {
        int id;
        float value;
        int expected;
    };

    // Ids 0 to 3 accept values from 0 to 1. Id 4 gives 7 for a value in range but 4 for 2.0, so
    // the value check takes precedence over that answer; ids outside 0 to 4 give 4.
    for (const auto& c : { Case { 0, 0.5f, 0 }, Case { 3, 1.0f, 0 }, Case { 1, 0.0f, 0 }, Case { 2, 1.5f, 4 },
                           Case { 2, -0.1f, 4 }, Case { 2, std::numeric_limits<float>::quiet_NaN(), 4 }, Case { 4, 0.5f, 7 },
                           Case { 4, 2.0f, 4 }, Case { 9, 0.5f, 4 }, Case { -1, 0.5f, 4 } })
        EXPECT_EQ (stemsSetParameter (&handle.instance, c.id, c.value), c.expected) << "id " << c.id << ", value " << c.value;

    EXPECT_EQ (algorithm.getParameter (0), 0.5f);
    EXPECT_EQ (algorithm.getParameter (1), 0.0f);
    // All three attempts on id 2 were refused, so it still holds its initial value.
    EXPECT_EQ (algorithm.getParameter (2), 0.0f);
    EXPECT_EQ (algorithm.getParameter (3), 1.0f);
}

TEST (StemsInterface, GettersAt44100Hz)
{
    Handle handle;
    ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, 44100.0f, 1024, 4, false), 0);
    EXPECT_EQ (stemsGetLatency (&handle.instance), 3072u);
    EXPECT_EQ (stemsGetInputBlockSize (&handle.instance), 1024u);
    EXPECT_EQ (stemsGetNumInputSamplesNeeded (&handle.instance), 1024u);

    // Output channels are grouped by stem, with a stem's two channels next to each other.
    for (int stem = 0; stem < 4; ++stem)
        EXPECT_EQ (stemsGetStemChannelOffset (&handle.instance, stem), 2 * stem);
}

// A call with any other count than the one needed, or without buffers, fails and changes nothing.
TEST (StemsInterface, ProcessTakesExactlyTheSamplesNeeded)
{
    Handle handle;
    ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, 44100.0f, 1024, 4, false), 0);

    // Longer than the largest count tried below, so the call with 1025 stays within the buffer.
    std::vector<float> samples (2048, 0.1f);
    const float* in[] = { samples.data(), samples.data() };
    std::vector<std::vector<float>> out (8, std::vector<float> (1024));
    float* outPointers[8];

    for (size_t c = 0; c < 8; ++c)
        outPointers[c] = out[c].data();

    EXPECT_EQ (stemsProcess (&handle.instance, in, 1023, outPointers), 4);
    EXPECT_EQ (stemsProcess (&handle.instance, in, 1025, outPointers), 4);
    EXPECT_EQ (stemsProcess (&handle.instance, nullptr, 1024, outPointers), 4);
    EXPECT_EQ (stemsProcess (&handle.instance, in, 1024, nullptr), 4);
    EXPECT_EQ (stemsGetNumInputSamplesNeeded (&handle.instance), 1024u);

    for (int call = 0; call < 4; ++call)
    {
        EXPECT_EQ (stemsGetNumInputSamplesNeeded (&handle.instance), 1024u);
        EXPECT_EQ (stemsProcess (&handle.instance, in, 1024, outPointers), 0);
    }

    // From here on even a call that was correct a moment ago is refused with 5.
    handle.instance->markUnusable();
    EXPECT_EQ (stemsProcess (&handle.instance, in, 1024, outPointers), 5);
}

// At 48 kHz each call with input leaves a surplus of about 90 samples in the ring; once that makes a
// whole block, the next call needs no input: about one call in twelve (1 - 44100 / 48000).
TEST (StemsInterface, At48kHzSomeCallsNeedNoInput)
{
    Handle handle;
    ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, 48000.0f, 1024, 4, false), 0);
    EXPECT_EQ (stemsGetLatency (&handle.instance), 3344u);
    EXPECT_EQ (stemsGetInputBlockSize (&handle.instance), 1149u);

    ProtocolDriver driver (&handle.instance, 2, 48000.0, 1024);

    for (int call = 0; call < 240; ++call)
        ASSERT_EQ (driver.call(), 0) << "call " << call;

    // One hop is 1024 x 48000 / 44100 = 1114.6 host samples, and the first call adds the
    // resampler's 34 samples of look-ahead, which makes it the largest request.
    EXPECT_EQ (driver.neededCounts[0], 1149u);
    int withoutInput = 0;

    for (size_t i = 1; i < driver.neededCounts.size(); ++i)
    {
        // 1114.6 is not whole, so requests alternate between its two neighbours; 0 means the ring
        // already held a full block.
        EXPECT_THAT (driver.neededCounts[i], ::testing::AnyOf (0u, 1114u, 1115u)) << "call " << i;
        withoutInput += driver.neededCounts[i] == 0 ? 1 : 0;
    }

    // 240 x (1 - 44100 / 48000) = 19.5.
    EXPECT_NEAR (withoutInput, 19.5, 1.5);
}

// Every supported rate, through the whole chain: every call succeeds (below 44.1 kHz one algorithm
// call yields less than a block, so the instance asks for the input of several at once), no call
// asks for more than the reported input block size, and the stem sum is the input delayed by the
// framing latency, 3072 x rate / 44100 host samples. Tolerance as at 48 kHz in the algorithm's
// tests (dither and two sinc resamplers); at 11025 Hz the top sine sits at 0.56 of the Nyquist
// frequency, still inside the passband.
TEST (StemsInterface, EverySupportedRateSeparatesEveryCall)
{
    for (const auto rate : { 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f })
    {
        Handle handle;
        ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, rate, 1024, 4, false), 0) << rate;
        const auto inputBlockSize = stemsGetInputBlockSize (&handle.instance);
        const auto exactDelay = 3072.0 * (double) rate / 44100.0;
        EXPECT_NEAR ((double) stemsGetLatency (&handle.instance), exactDelay, 0.5) << rate;

        ProtocolDriver driver (&handle.instance, 2, rate, 1024);
        // Enough calls to pass the start of the comparison, which lies at about 2.33 delays plus
        // 200. At 192 kHz the delay is 13374.7, giving 38 calls or 38912 samples, of which those
        // from 31407 on are compared.
        const auto calls = (int) std::ceil ((exactDelay * 2.4 + 6000.0) / 1024.0);

        for (int call = 0; call < calls; ++call)
            ASSERT_EQ (driver.call(), 0) << rate << " Hz, call " << call;

        for (const auto needed : driver.neededCounts)
            EXPECT_LE (needed, inputBlockSize) << rate;

        // From the first frame that does not hold the input's start.
        const auto from = (size_t) (exactDelay + 4096.0 * (double) rate / 44100.0) + 200;
        // Uses the exact delay because the reported latency is rounded to whole samples, an error
        // this tolerance would not absorb.
        EXPECT_LT (largestStemSumError (driver.output, 2, rate, exactDelay, from, driver.output[0].size()), 1.5e-4) << rate << " Hz";
    }
}

// Blocks other than a hop: shorter ones are served from the ring, longer ones take several hops.
TEST (StemsInterface, BlockSizesOtherThanAHop)
{
    for (const auto blockSize : { 100, 2048, 3000 })
    {
        Handle handle;
        ASSERT_EQ (stemsCreateInstance (&handle.instance, 2, 44100.0f, blockSize, 4, false), 0);
        ProtocolDriver driver (&handle.instance, 2, 44100.0, (size_t) blockSize);
        // The division truncates, and the two extra calls more than make up for it: 122, 7 and 6
        // calls give 12200, 14336 and 18000 samples, all well past the comparison's start at 7168.
        const auto calls = 12000 / blockSize + 2;

        for (int call = 0; call < calls; ++call)
            ASSERT_EQ (driver.call(), 0) << "block " << blockSize << ", call " << call;

        for (const auto needed : driver.neededCounts)
            EXPECT_LE (needed, stemsGetInputBlockSize (&handle.instance));

        // The expected delay is 3072 for all three block sizes, so buffering in the ring must not
        // add latency of its own.
        EXPECT_LT (largestStemSumError (driver.output, 2, 44100.0, 3072.0, 3072 + 4096, driver.output[0].size()), 4.0e-5)
            << "block " << blockSize;
    }
}
} // namespace
