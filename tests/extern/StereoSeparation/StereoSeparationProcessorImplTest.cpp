#include "FocusEqTestHelpers.h"
#include "StereoSeparationProcessorImpl.h"

#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>

namespace
{
using namespace focustest;
using tavrin::AudioBlock;

class FocusEqEngine : public ::testing::Test
{
protected:
    StereoSeparationProcessorImpl& makeEngine()
    {
        engine = std::make_unique<StereoSeparationProcessorImpl> (node, parameters, [this] { return now; });
        return *engine;
    }

    // Takes the snapshots that preparation's warm-up left, and moves the clock past their gate.
    void drainSnapshots()
    {
        while (engine->pullMeasurement())
        {
        }
        now += 1000;
    }

    FakeNode node;
    FakeParameters parameters;
    juce::int64 now = 1000;
    std::unique_ptr<StereoSeparationProcessorImpl> engine;
};

TEST_F (FocusEqEngine, ChoosesTheFftSizeBySampleRateAndReportsItAsLatency)
{
    const struct
    {
        double rate;
        size_t fftSize;
    } cases[] = { { 8000, 2048 },    { 22050, 2048 },   { 31999, 2048 },   { 32000, 4096 },  { 44100, 4096 },
                  { 48000, 4096 },   { 88200, 8192 },   { 96000, 8192 },   { 176400, 16384 }, { 192000, 16384 },
                  { 256000, 32768 }, { 384000, 32768 } };

    auto& e = makeEngine();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        e.prepareToPlay (c.rate, 512);
        EXPECT_EQ (e.getFftSize(), c.fftSize);
        EXPECT_EQ (node.latency, int (c.fftSize));
        EXPECT_EQ (e.getLatencySamples(), int (c.fftSize));
    }
}

TEST_F (FocusEqEngine, WithoutFrameMainIsTheDelayedInputAndInvertedIsSilent)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 512);
    const auto input = tavrin::testing::randomBlock (2, 20000, 5);
    const auto out = run (e, node, input, { 512, 100, 37, 480 });

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (out.main.getChannelPointer (c)[i], delayed (input, c, i, 4096)) << c << " " << i;
            ASSERT_EQ (out.inverted.getChannelPointer (c)[i], 0.0f);
        }
}

TEST_F (FocusEqEngine, MainPlusInvertedIsTheDelayedInputAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        parameters.values = frame (300.0f, 6000.0f, -0.4f, 0.3f, rate > 50000.0);
        auto& e = makeEngine();
        e.prepareToPlay (rate, 512);
        const size_t latency = size_t (e.getLatencySamples());
        const auto input = tavrin::testing::randomBlock (2, 3 * latency + 5000, unsigned (rate));
        const auto out = run (e, node, input, { 512, 1, 300, 511 });

        double difference = 0.0;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < input.getNumSamples(); ++i)
            {
                const float dry = delayed (input, c, i, latency);
                const float sum = out.main.getChannelPointer (c)[i] + out.inverted.getChannelPointer (c)[i];
                // inverted = dry - main and the sum are two float roundings of values below 4: at most
                // 2^-22 + 2^-23, about 3.6e-7.
                ASSERT_NEAR (sum, dry, 3.6e-7f) << c << " " << i;
                difference = std::max (difference, double (std::abs (out.main.getChannelPointer (c)[i] - dry)));
            }
        // The frame really did something: most of the noise lies outside it.
        EXPECT_GT (difference, 0.1);
    }
}

// A frame over everything passes the signal, in time with the delayed dry path: the spectral path's
// latency is the one reported.
TEST_F (FocusEqEngine, WholePlaneFramePassesTheSignalTimeAligned)
{
    parameters.values = frame (20.0f, 20000.0f, -1.0f, 1.0f);
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 480);
    auto input = sine (30000, 48000.0, 440.0, 0.5f, 0.2f);
    const auto high = sine (30000, 48000.0, 9876.5, 0.1f, 0.3f);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 30000; ++i)
            input.getChannelPointer (c)[i] += high.getChannelPointer (c)[i];
    const auto out = run (e, node, input, { 480, 77 });

    // Every bin of both sines lies in the frame; what the band edges remove (the bins below 20 Hz and the
    // Nyquist bin) holds Hann leakage below -100 dB. Float FFTs of 4096 points add about 1e-6.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 2 * 4096; i < 30000; ++i)
            ASSERT_NEAR (out.main.getChannelPointer (c)[i], delayed (input, c, i, 4096), 1e-4f) << c << " " << i;
}

TEST_F (FocusEqEngine, MutedInvertedOutputIsSilentWhileTheFrameWorks)
{
    parameters.values = frame (300.0f, 6000.0f, -0.4f, 0.3f);
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    e.setInvertedOutputMuted (true);
    const auto input = tavrin::testing::randomBlock (2, 12000, 9);
    const auto out = run (e, node, input, { 256 });
    EXPECT_EQ (rms (out.inverted, 0, 0) + rms (out.inverted, 1, 0), 0.0);
    EXPECT_GT (rms (out.main, 0, 4096), 0.01);
}

TEST_F (FocusEqEngine, SwitchedOffFramePassesTheDelayedInput)
{
    parameters.values = frame (300.0f, 6000.0f, -0.4f, 0.3f, false, false);
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    const auto input = tavrin::testing::randomBlock (2, 10000, 2);
    const auto out = run (e, node, input, { 256, 13 });
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (out.main.getChannelPointer (c)[i], delayed (input, c, i, 4096));
            ASSERT_EQ (out.inverted.getChannelPointer (c)[i], 0.0f);
        }
}

// Steady-state levels, after the latency and one more frame.
struct Levels
{
    double dry, main, inverted;
};

Levels steadyLevels (const Outputs& out, const AudioBlock& input, size_t channel, size_t settle)
{
    return { rms (input, channel, settle), rms (out.main, channel, settle), rms (out.inverted, channel, settle) };
}

TEST_F (FocusEqEngine, HardLeftSineOutsideTheFrameMovesToTheInvertedOutput)
{
    // Frame: the right half; the sine is only in the left channel (azimuth -1), far beyond the band.
    parameters.values = frame (20.0f, 20000.0f, 0.0f, 1.0f);
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 512);
    const auto input = sine (48000, 48000.0, 1000.0, 0.5f, 0.0f);
    const auto out = run (e, node, input, { 512 });

    const auto left = steadyLevels (out, input, 0, 3 * 4096);
    // Every bin of the sine sits at azimuth -1 and gets the attenuation, -30 dB (x 0.0316); inverted gets
    // 1 - 0.0316. A percent covers the level of a partly filled first frame.
    EXPECT_NEAR (left.main / left.dry, 0.0316228, 0.0005);
    EXPECT_NEAR (left.inverted / left.dry, 0.968377, 0.005);
    EXPECT_EQ (rms (out.main, 1, 0), 0.0);

    // A sine on the right side, inside the frame, passes.
    const auto rightInput = sine (48000, 48000.0, 1000.0, 0.0f, 0.5f);
    const auto rightOut = run (e, node, rightInput, { 512 });
    const auto right = steadyLevels (rightOut, rightInput, 1, 3 * 4096);
    EXPECT_NEAR (right.main / right.dry, 1.0, 1e-3);
    EXPECT_LT (right.inverted / right.dry, 1e-3);
}

TEST_F (FocusEqEngine, SineOutsideTheFrequencyRangeMovesToTheInvertedOutput)
{
    parameters.values = frame (100.0f, 1000.0f, -1.0f, 1.0f);
    auto& e = makeEngine();
    e.prepareToPlay (44100.0, 512);
    const auto input = sine (44100, 44100.0, 5000.0, 0.5f, 0.5f);
    const auto out = run (e, node, input, { 512 });

    for (size_t c = 0; c < 2; ++c)
    {
        const auto levels = steadyLevels (out, input, c, 3 * 4096);
        // Hann leakage from 5 kHz into the band below 1 kHz is below -120 dB.
        EXPECT_LT (levels.main / levels.dry, 1e-4);
        EXPECT_NEAR (levels.inverted / levels.dry, 1.0, 1e-4);
    }
}

TEST_F (FocusEqEngine, HighestFrequencySettingReachesNyquist)
{
    // 22 kHz lies above the parameter's 20 kHz; at its top setting the frame runs to 24 kHz.
    const auto input = sine (48000, 48000.0, 22000.0, 0.5f, 0.5f);
    for (float freqHigh : { 20000.0f, 19000.0f })
    {
        SCOPED_TRACE (freqHigh);
        parameters.values = frame (1000.0f, freqHigh, -1.0f, 1.0f);
        auto& e = makeEngine();
        e.prepareToPlay (48000.0, 512);
        const auto levels = steadyLevels (run (e, node, input, { 512 }), input, 0, 3 * 4096);
        EXPECT_NEAR (levels.main / levels.dry, freqHigh == 20000.0f ? 1.0 : 0.0, 1e-3);
    }

    // At 32 kHz the top setting is cut to the Nyquist frequency, 16 kHz, and a 15 kHz sine passes.
    parameters.values = frame (1000.0f, 20000.0f, -1.0f, 1.0f);
    auto& e = makeEngine();
    e.prepareToPlay (32000.0, 512);
    const auto input32 = sine (32000, 32000.0, 15000.0, 0.5f, 0.5f);
    const auto levels = steadyLevels (run (e, node, input32, { 512 }), input32, 1, 3 * 4096);
    EXPECT_NEAR (levels.main / levels.dry, 1.0, 1e-3);
}

TEST_F (FocusEqEngine, UnpreparedOrReleasedItSilencesEveryChannel)
{
    auto& e = makeEngine();
    juce::AudioBuffer<float> buffer (5, 300);
    juce::MidiBuffer midi;
    const auto fillAndProcess = [&]
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.7f, buffer.getNumSamples());
        e.processBlock (buffer, midi);
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
        return peak;
    };

    EXPECT_EQ (fillAndProcess(), 0.0f);
    e.reset(); // a release before any preparation changes nothing
    EXPECT_EQ (fillAndProcess(), 0.0f);
    e.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (e.isPrepared());
    e.reset();
    EXPECT_FALSE (e.isPrepared());
    const int reads = parameters.reads;
    EXPECT_EQ (fillAndProcess(), 0.0f);
    EXPECT_EQ (parameters.reads, reads) << "an unprepared block reads no parameters";
}

TEST_F (FocusEqEngine, MonoInputFeedsBothSidesAtTheCentre)
{
    node.inputChannels = 1;
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 512);
    drainSnapshots();

    auto input = tavrin::testing::randomBlock (2, 9000, 4);
    std::copy_n (input.getChannelPointer (0), 9000, input.getChannelPointer (1)); // what the engine sees
    const auto out = run (e, node, input, { 512 });
    for (size_t i = 0; i < input.getNumSamples(); ++i)
    {
        ASSERT_EQ (out.main.getChannelPointer (0)[i], delayed (input, 0, i, 4096));
        ASSERT_EQ (out.main.getChannelPointer (1)[i], delayed (input, 0, i, 4096));
    }

    // The points come from the last spectral frame: take a snapshot after the signal has filled one.
    drainSnapshots();
    run (e, node, input, { 512 });
    const auto snapshot = e.pullMeasurement();
    ASSERT_TRUE (snapshot.has_value());
    for (const auto& point : snapshot->points)
    {
        ASSERT_GT (point.amplitude, 0.0f);
        ASSERT_NEAR (point.azimuth, 0.0f, 1e-6f);
    }
}

// A host block longer than the prepared maximum is processed in sections: the result is the same as
// with blocks of the prepared size, and nothing throws on the audio thread.
TEST_F (FocusEqEngine, BlocksLongerThanPreparedAreSplitNotRefused)
{
    parameters.values = frame (300.0f, 6000.0f, -0.4f, 0.3f);
    const auto input = tavrin::testing::randomBlock (2, 30000, 8);

    auto& reference = makeEngine();
    reference.prepareToPlay (48000.0, 256);
    const auto expected = run (reference, node, input, { 256 });

    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    Outputs out;
    ASSERT_NO_THROW (out = run (e, node, input, { 1000, 256, 3001, 7 }));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input.getNumSamples(); ++i)
        {
            ASSERT_EQ (out.main.getChannelPointer (c)[i], expected.main.getChannelPointer (c)[i]) << i;
            ASSERT_EQ (out.inverted.getChannelPointer (c)[i], expected.inverted.getChannelPointer (c)[i]) << i;
        }
}

TEST_F (FocusEqEngine, LongBlocksWithoutBusesStayInsideTheStandInBlocks)
{
    // No input channel, a mono main output and no inverted bus: the stand-ins cover the rest.
    node.inputChannels = 0;
    node.mainChannels = 1;
    node.numOutputBuses = 1;
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (1, 5000);
    juce::MidiBuffer midi;
    for (int pass = 0; pass < 4; ++pass)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, buffer.getNumSamples());
        ASSERT_NO_THROW (e.processBlock (buffer, midi));
        // Silence in: the main output is silent.
        EXPECT_EQ (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 0.0f);
    }
}

TEST_F (FocusEqEngine, BufferWithFewerChannelsThanItsBusesIsNotOverrun)
{
    // The node declares 2 in and 2 + 2 out, but the buffer has only the first two channels.
    parameters.values = frame (300.0f, 6000.0f, -0.4f, 0.3f);
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int pass = 0; pass < 40; ++pass)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 256);
        ASSERT_NO_THROW (e.processBlock (buffer, midi));
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);
}

TEST_F (FocusEqEngine, OutOfRangeParameterValuesNeverThrowOnTheAudioThread)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    const auto input = tavrin::testing::randomBlock (2, 512, 1);
    const FrameValues values[] = {
        frame (-100.0f, 1000.0f, -0.5f, 0.5f),
        frame (100.0f, 1.0e9f, -5.0f, 5.0f),
        frame (30000.0f, 40000.0f, -1.0f, 1.0f), // a band above every bin
        frame (std::numeric_limits<float>::quiet_NaN(), 1000.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f),
        frame (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), -1.0f, 1.0f),
    };
    for (const auto& v : values)
    {
        parameters.values = v;
        EXPECT_NO_THROW (run (e, node, input, { 256 }));
    }
}

TEST_F (FocusEqEngine, ReadsTheParametersOncePerBlock)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 128);
    const int afterWarmUp = parameters.reads;
    EXPECT_EQ (afterWarmUp, 8);

    const auto input = tavrin::testing::randomBlock (2, 4000, 1);
    run (e, node, input, { 1000 }); // four blocks, each split into sections of 128
    EXPECT_EQ (parameters.reads - afterWarmUp, 4);

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    e.processBlock (empty, midi);
    EXPECT_EQ (parameters.reads - afterWarmUp, 4);
}

TEST_F (FocusEqEngine, PublishesSnapshotsOfTheBinsFrom20HzTo20kHz)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 512);
    drainSnapshots();

    const auto input = tavrin::testing::randomBlock (2, 512, 12);
    run (e, node, input, { 512 });

    const auto snapshot = e.pullMeasurement();
    ASSERT_TRUE (snapshot.has_value());
    ASSERT_EQ (snapshot->points.size(), 1705u); // bins 2 .. 1706
    EXPECT_EQ (snapshot->points.front().frequency, Frequency (23.4375));
    EXPECT_EQ (snapshot->points.back().frequency, Frequency (19992.1875));
    for (size_t i = 1; i < snapshot->points.size(); ++i)
        ASSERT_LT (snapshot->points[i - 1].frequency, snapshot->points[i].frequency);

    // The level is the mean of the two channels' RMS over the block.
    const double expectedLevel = (rms (input, 0, 0) + rms (input, 1, 0)) / 2.0;
    EXPECT_NEAR (snapshot->level, expectedLevel, 1e-5);
}

TEST_F (FocusEqEngine, PublishesEveryBlockWhileReadAndRetriesEvery50msWhenFull)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    drainSnapshots();
    const auto input = tavrin::testing::randomBlock (2, 256, 3);

    // The reader keeps up: a snapshot after every block, whatever the clock.
    for (int i = 0; i < 3; ++i)
    {
        run (e, node, input, { 256 });
        EXPECT_TRUE (e.pullMeasurement().has_value()) << i;
    }

    // The reader stops: two wait, the third is dropped and the clock noted.
    run (e, node, input, { 256 });
    run (e, node, input, { 256 });
    run (e, node, input, { 256 });
    EXPECT_TRUE (e.pullMeasurement().has_value()); // one free slot again
    now += 50;
    run (e, node, input, { 256 }); // not yet 50 ms after the drop
    EXPECT_TRUE (e.pullMeasurement().has_value());
    EXPECT_FALSE (e.pullMeasurement().has_value());
    now += 1;
    run (e, node, input, { 256 });
    EXPECT_TRUE (e.pullMeasurement().has_value());
}

TEST_F (FocusEqEngine, PublishesNothingWithoutInputOrSamples)
{
    node.inputChannels = 0;
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    EXPECT_FALSE (e.pullMeasurement().has_value()) << "not even the warm-up publishes";
    run (e, node, tavrin::testing::randomBlock (2, 1024, 3), { 256 });
    EXPECT_FALSE (e.pullMeasurement().has_value());

    node.inputChannels = 2;
    auto& withInput = makeEngine();
    withInput.prepareToPlay (48000.0, 256);
    drainSnapshots();
    juce::AudioBuffer<float> empty (4, 0);
    juce::MidiBuffer midi;
    withInput.processBlock (empty, midi);
    EXPECT_FALSE (withInput.pullMeasurement().has_value());
}

TEST_F (FocusEqEngine, KeepsItsSnapshotsOverARelease)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    drainSnapshots();
    run (e, node, tavrin::testing::randomBlock (2, 256, 3), { 256 });
    e.reset();
    EXPECT_TRUE (e.pullMeasurement().has_value());
}

TEST_F (FocusEqEngine, RecoversFromNonFiniteInput)
{
    parameters.values = frame (300.0f, 6000.0f, -0.4f, 0.3f);
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 512);
    auto input = tavrin::testing::randomBlock (2, 40000, 6);
    input.getChannelPointer (0)[1000] = std::numeric_limits<float>::quiet_NaN();
    input.getChannelPointer (1)[1500] = std::numeric_limits<float>::infinity();
    const auto out = run (e, node, input, { 512 });

    // A frame of N samples holds the bad samples; after it and the latency the output is clean again.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 1500 + 3 * 4096; i < input.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.main.getChannelPointer (c)[i])) << i;
            ASSERT_TRUE (std::isfinite (out.inverted.getChannelPointer (c)[i])) << i;
        }
}

TEST_F (FocusEqEngine, RefusesABadSampleRateAndStaysSilent)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 256);
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        tavrin::testing::expectPreconditionFailure ([&] { e.prepareToPlay (rate, 256); }, "Cannot prepare",
                                                    "prepareParameters.sampleRate > 0.f", "FrequencyAzimuthSeparator.cpp");
        EXPECT_FALSE (e.isPrepared());
    }
    juce::AudioBuffer<float> buffer (2, 64);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, 64);
    juce::MidiBuffer midi;
    e.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 0, 64), 0.0f);

    e.prepareToPlay (96000.0, 256); // and prepares again afterwards
    EXPECT_EQ (node.latency, 8192);
}

TEST_F (FocusEqEngine, NonPositiveBlockSizeFallsBackToTheDefault)
{
    auto& e = makeEngine();
    e.prepareToPlay (48000.0, 0);
    EXPECT_EQ (e.getPreparedBlockSize(), StereoSeparationProcessorImpl::defaultBlockSize);
    const auto input = tavrin::testing::randomBlock (2, 6000, 1);
    const auto out = run (e, node, input, { 700 });
    EXPECT_EQ (out.main.getChannelPointer (0)[5000], delayed (input, 0, 5000, 4096));
}

// Generic Cubase and Nuendo, rendering offline, prepare and release under the node's callback lock.
// The test holds the lock on this thread and runs the engine on another: with the rule in force the
// engine must wait for the lock, without it it must finish while the lock is still held.
TEST_F (FocusEqEngine, HoldsTheCallbackLockOnlyForOfflineGenericCubaseAndNuendo)
{
    const struct
    {
        HostType host;
        bool offline;
        bool locks;
    } cases[] = {
        { HostType::genericCubase, true, true }, { HostType::nuendo, true, true },
        { HostType::genericCubase, false, false }, { HostType::nuendo, false, false },
        { HostType::other, true, false },          { HostType::other, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (int (c.host) * 10 + int (c.offline));
        node.host = c.host;
        node.nonRealtime = c.offline;
        auto& e = makeEngine();

        for (int step = 0; step < 2; ++step) // prepare, then release
        {
            node.callbackLock.enter();
            auto job = std::async (std::launch::async, [&] { step == 0 ? e.prepareToPlay (22050.0, 64) : e.reset(); });
            if (c.locks)
            {
                EXPECT_EQ (job.wait_for (std::chrono::milliseconds (200)), std::future_status::timeout);
                node.callbackLock.exit();
                EXPECT_EQ (job.wait_for (std::chrono::seconds (20)), std::future_status::ready);
            }
            else
            {
                EXPECT_EQ (job.wait_for (std::chrono::seconds (20)), std::future_status::ready);
                node.callbackLock.exit();
            }
            job.get();
        }
    }
}
} // namespace
