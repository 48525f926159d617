#include "StemsAlgorithmDriver.h"
#include "StemsInterface.h"
#include "StemsTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The stand-in model here is the quarter model, except that an inference of a loud frame (a bin above
// 100) fails at run time. The test signal is played at a hundredth of its level (bins of about 6), and
// one hop at full level: the frames that hold it fail.
namespace
{
using namespace stemstest;

constexpr float quiet = 0.01f;
constexpr float loud = 1.0f;
constexpr size_t loudCall = 10;

// The largest |stem sum - quiet input delayed by `delay`| from `from` on (past the loud input).
double largestQuietError (const Streams& streams, double sampleRate, double delay, size_t from)
{
    double largest = 0.0;

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = from; i < streams[0].size(); ++i)
        {
            double sum = 0.0;

            for (size_t s = 0; s < 4; ++s)
                sum += streams[s * 2 + c][i];

            largest = std::max (largest, std::abs (sum - quiet * testSignal (((double) i - delay) / sampleRate, c)));
        }

    return largest;
}

// A failed inference still fills its call's output (its hop silent), resets the recurrent states and
// throws; the next frames carry on in step, so the stems stay aligned with the input.
TEST (StemsInferenceFailure, AFailedInferenceLeavesASilentHopAndTheStemsInStep)
{
    auto algorithm = makeAlgorithm (44100.0f, 2);
    Driver driver (*algorithm, 44100.0);

    for (size_t call = 0; call < 24; ++call)
        driver.call ([call] (size_t, std::vector<float>& samples)
                     {
                         for (auto& sample : samples)
                             sample *= call == loudCall ? loud : quiet;
                     });

    // The frames that hold the loud hop loudly enough (the window's edges soften it).
    ASSERT_FALSE (driver.failedCalls.empty());
    EXPECT_GE (driver.failedCalls.front(), loudCall);
    EXPECT_LE (driver.failedCalls.back(), loudCall + 3);

    // Nothing was left unwritten (the driver fills its output blocks with -1).
    for (const auto& channel : driver.output)
        for (const auto value : channel)
            ASSERT_NE (value, -1.0f);

    // Frames 14 on succeed; the overlap-add is clean again three hops later, in place (the tolerance
    // of the quarter model's tests: dither and quantisation do not scale with the level).
    EXPECT_LT (largestQuietError (driver.output, 44100.0, 3072.0, 17 * 1024), 4.0e-5);

    // The states were reset by the last failure and counted up again by the inferences since.
    const auto since = (float) (23 - driver.failedCalls.back());

    for (size_t i = 1; i < 6; ++i)
        EXPECT_TRUE (allEqualTo (algorithm->getInputTensors()[i].getRawData(), since * (float) i)) << "state " << i;
}

// Through the handle interface: the failed calls report 6 but deliver their block, and later calls
// succeed with the stems in place, at 44.1 kHz and through the resamplers.
TEST (StemsInferenceFailure, TheInstanceReportsTheFailureAndStaysInStep)
{
    for (const auto rate : { 44100.0f, 48000.0f })
    {
        tavrin::StemsInstance* handle = nullptr;
        ASSERT_EQ (stemsCreateInstance (&handle, 2, rate, 1024, 4, false), 0);

        Streams output (8);
        size_t consumed = 0;
        std::vector<int> codes;

        for (int call = 0; call < 40; ++call)
        {
            const auto needed = stemsGetNumInputSamplesNeeded (&handle);
            std::vector<std::vector<float>> in;

            for (size_t c = 0; c < 2; ++c)
            {
                in.push_back (testSamples (rate, c, consumed, needed));

                for (size_t i = 0; i < needed; ++i)
                {
                    const auto index = consumed + i;
                    const auto isLoud = index >= 10240 && index < 11264;
                    in.back()[i] *= isLoud ? loud : quiet;
                }
            }

            const float* inPointers[] = { in[0].data(), in[1].data() };
            std::vector<std::vector<float>> out (8, std::vector<float> (1024, -1.0f));
            float* outPointers[8];

            for (size_t c = 0; c < 8; ++c)
                outPointers[c] = out[c].data();

            codes.push_back (stemsProcess (&handle, inPointers, needed, outPointers));
            consumed += needed;

            for (size_t c = 0; c < 8; ++c)
            {
                ASSERT_NE (out[c][0], -1.0f) << "call " << call << " delivered no block";
                output[c].insert (output[c].end(), out[c].begin(), out[c].end());
            }
        }

        int failures = 0;

        for (const auto code : codes)
        {
            EXPECT_TRUE (code == 0 || code == 6);
            failures += code == 6 ? 1 : 0;
        }

        EXPECT_GE (failures, 1) << rate;
        EXPECT_EQ (codes.back(), 0) << rate;

        // Past the loud hop, its frames and the resamplers' reach, the stems are in place again.
        const auto exactDelay = 3072.0 * rate / 44100.0;
        const auto from = (size_t) ((11264.0 + 4096.0 * 2) * rate / 44100.0 + exactDelay);
        EXPECT_LT (largestQuietError (output, rate, exactDelay, from), 1.5e-4) << rate;

        stemsDestroyInstance (&handle);
    }
}
} // namespace
