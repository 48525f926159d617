#include "FakeStemsEngine.h"
#include "SanitizerBuild.h"
#include "StemsNodeHarness.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// The stems node over a stand-in engine whose stem s is exactly (s + 1) / 4 times the input delayed by
// 3072 samples, so that the node's output can be checked bit for bit: bus s, channel c at host sample
// t must be (s + 1) / 4 x input c at t - 6742. The stand-in can be made slow, stuck or failing.
namespace
{
using fakestems::fakeStems;
using stemsnode::Harness;
using stemsnode::inputSample;
using stemsnode::isSilent;

constexpr int latency = 6742;
constexpr int preRoll = 3670;

float expectedStem (const Harness& harness, size_t channel, size_t index)
{
    if ((long long) index < latency)
        return 0.0f;

    const auto input = inputSample (harness.sampleRate, (int) (channel % 2), (long long) index - latency);
    return input * 0.25f * (float) (channel / 2 + 1);
}

// How many samples of [from, to) differ from the aligned stems, over all channels.
int countMisaligned (const Harness& harness, size_t from, size_t to)
{
    int count = 0;

    for (size_t channel = 0; channel < 8; ++channel)
        for (size_t i = from; i < std::min (to, harness.outputs[channel].size()); ++i)
            count += harness.outputs[channel][i] != expectedStem (harness, channel, i) ? 1 : 0;

    return count;
}

// How many samples of [from, to) are neither the aligned stem nor silence: a stem heard at the wrong
// time. (Silence is right where the worker missed its time or the host's input had to be dropped.)
int countMisplaced (const Harness& harness, size_t from, size_t to)
{
    int count = 0;

    for (size_t channel = 0; channel < 8; ++channel)
        for (size_t i = from; i < std::min (to, harness.outputs[channel].size()); ++i)
            count += harness.outputs[channel][i] != expectedStem (harness, channel, i) && harness.outputs[channel][i] != 0.0f ? 1 : 0;

    return count;
}

using TestSupport::CapturingLogger;

class StemsNode : public ::testing::Test
{
protected:
    void SetUp() override { fakeStems().reset(); }
    void TearDown() override { fakeStems().reset(); }
};

TEST_F (StemsNode, OutputsTheEngineStemsAlignedWithTheLatency)
{
    Harness harness;
    harness.prepare (44100.0, 512, true);
    EXPECT_EQ (harness.node.getLatencySamples(), latency);

    while (harness.hostSamples < 20000)
        harness.process (512);

    // The first seven blocks are silent, the eighth for its first 86 samples.
    EXPECT_TRUE (isSilent (harness, 0, preRoll));
    EXPECT_EQ (countMisaligned (harness, 0, 20000), 0);
}

TEST_F (StemsNode, ReadsTheIsolationParameters)
{
    Harness harness;
    *getFloatParameter (harness.state, makeStemParameterId (StemProperties::Instrument::Bass, StemParameterKind::Isolation)) = 0.7f;
    *getFloatParameter (harness.state, makeStemParameterId (StemProperties::Instrument::Other, StemParameterKind::Isolation)) = 1.0f;
    harness.prepare (44100.0, 512, true);

    for (int block = 0; block < 12; ++block)
        harness.process (512);

    EXPECT_EQ (fakeStems().isolation[0].load(), 0.0f);
    EXPECT_FLOAT_EQ (fakeStems().isolation[1].load(), 0.7f);
    EXPECT_EQ (fakeStems().isolation[2].load(), 0.0f);
    EXPECT_EQ (fakeStems().isolation[3].load(), 1.0f);
}

// A failed call's block is silence (not the previous block again), its code is logged, and the stems
// around it stay in place.
TEST_F (StemsNode, AFailedCallGivesASilentBlockAndIsLogged)
{
    CapturingLogger logger;
    fakeStems().failingCall = 5;
    fakeStems().failCode = 6;

    Harness harness;
    harness.prepare (44100.0, 512, true);

    while (harness.hostSamples < 16000)
        harness.process (512);

    // Engine call k gives the worker's output samples [1024 k, 1024 k + 1024), heard from host sample
    // 3670 on.
    const size_t failedFrom = preRoll + 5 * 1024, failedTo = failedFrom + 1024;
    EXPECT_TRUE (isSilent (harness, failedFrom, failedTo));
    EXPECT_EQ (countMisaligned (harness, 0, failedFrom), 0);
    EXPECT_EQ (countMisaligned (harness, failedTo, 16000), 0);
    EXPECT_EQ (logger.count ("the stem separation engine failed on a block (code 6); that block of stems is silent."), 1);
}

// After a stall, real-time blocks (which never wait: how far the worker catches up in them depends on
// the machine's load) and then blocks that wait for the worker as offline rendering does, so that it
// keeps up whatever the load; returns the host sample at which the waiting blocks began.
long long recoverWithAWorkerThatKeepsUp (Harness& harness)
{
    harness.processInRealTime (512, 40);
    const auto waitingFrom = harness.hostSamples;
    harness.node.setNonRealtime (true);

    for (int block = 0; block < 60; ++block)
        harness.process (512);

    return waitingFrom;
}

// How soon the waiting blocks have the stems in place: the first may find the input ring full; in each
// later one the worker has moved seven engine blocks (7168 samples, what the output ring takes) before
// the block ends, so the input dropped before them (at most 80 blocks, 40960 samples) is made up with
// silence in seven more; then the latency.
constexpr long long realignedWithin = 8 * 512 + latency;

// A worker that is slower than real time: the audio thread does not wait for it (outside the pre-roll
// no block is waited for), the stems it misses are silent, and once it keeps up again they are back in
// place, neither later nor earlier than the latency. How soon it keeps up in real time depends on the
// machine's load; only silence may stand for the stems it misses meanwhile.
TEST_F (StemsNode, ASlowWorkerNeverHoldsTheAudioThreadAndTheStemsRealignAfterwards)
{
    Harness harness;
    harness.prepare (44100.0, 512, false);
    // Past the pre-roll in real time.
    auto longest = harness.processInRealTime (512, 30);

    fakeStems().callDelayMs = 60;
    longest = std::max (longest, harness.processInRealTime (512, 40));
    fakeStems().callDelayMs = 0;
    const auto waitingFrom = recoverWithAWorkerThatKeepsUp (harness);

    // Nothing waits: a block's work is copying. (Instrumented, the copying alone takes about as long as
    // a wait for the worker would, so a sanitizer build cannot tell them apart.)
    if (! TestSupport::underSanitizer)
        EXPECT_LT (longest, 10.0);
    EXPECT_EQ (countMisplaced (harness, 0, (size_t) harness.hostSamples), 0);
    // Once the worker keeps up and the input lost meanwhile has passed, every sample is in place.
    EXPECT_EQ (countMisaligned (harness, (size_t) (waitingFrom + realignedWithin), (size_t) harness.hostSamples), 0);
}

// A worker stuck long enough for the input ring to overflow: the dropped input is made up with silence
// and the late stems are dropped, so the stems come back aligned.
TEST_F (StemsNode, DroppedInputAndUnderrunsDoNotShiftTheStemsForGood)
{
    Harness harness;
    harness.prepare (44100.0, 512, false);
    harness.processInRealTime (512, 30);

    fakeStems().hold();
    // 0.35 s, more than the rings hold (512 + 1 + 6742 samples).
    const auto longest = harness.processInRealTime (512, 30);
    fakeStems().release();
    const auto waitingFrom = recoverWithAWorkerThatKeepsUp (harness);

    if (! TestSupport::underSanitizer)
        EXPECT_LT (longest, 10.0);
    EXPECT_EQ (countMisplaced (harness, 0, (size_t) harness.hostSamples), 0);
    EXPECT_EQ (countMisaligned (harness, (size_t) (waitingFrom + realignedWithin), (size_t) harness.hostSamples), 0);
}

// Teardown, release and an engine replaced for a new rate all wait for the engine call in progress,
// however long it runs (here longer than the second a timed stop would wait): nothing the worker uses is
// destroyed under it, and no worker runs on after the call returns.
enum class EndOfUse
{
    destroy,
    release,
    newRate
};

class StemsNodeEndOfUse : public ::testing::TestWithParam<EndOfUse>
{
protected:
    void SetUp() override { fakeStems().reset(); }
    void TearDown() override { fakeStems().reset(); }
};

TEST_P (StemsNodeEndOfUse, WaitsForTheEngineCallInProgress)
{
    fakeStems().busyWaitMs = 1500;
    auto harness = std::make_unique<Harness>();
    harness->prepare (44100.0, 512, false);

    // Two blocks make the first engine call's input.
    harness->process (512);
    harness->process (512);

    for (int i = 0; i < 10000 && fakeStems().callsInProgress.load() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    ASSERT_EQ (fakeStems().callsInProgress.load(), 1);

    switch (GetParam())
    {
        case EndOfUse::destroy: harness.reset(); break;
        case EndOfUse::release: harness->node.releaseResources(); break;
        case EndOfUse::newRate: harness->prepare (48000.0, 512, false); break;
    }

    EXPECT_EQ (fakeStems().callsInProgress.load(), 0);
    EXPECT_EQ (fakeStems().destroyedDuringCall.load(), 0);
    EXPECT_EQ (fakeStems().numCalls.load(), 1);

    if (GetParam() == EndOfUse::newRate)
    {
        EXPECT_EQ (fakeStems().numCreated.load(), 2);
        EXPECT_TRUE (harness->node.isReady());
    }

    fakeStems().busyWaitMs = 0;
}

std::string nameEndOfUse (const ::testing::TestParamInfo<EndOfUse>& param)
{
    switch (param.param)
    {
        case EndOfUse::destroy: return "Destroyed";
        case EndOfUse::release: return "Released";
        case EndOfUse::newRate: return "PreparedAtANewRate";
    }

    return {};
}

INSTANTIATE_TEST_SUITE_P (StemsNode, StemsNodeEndOfUse, ::testing::Values (EndOfUse::destroy, EndOfUse::release, EndOfUse::newRate),
                          nameEndOfUse);

// Blocks in a burst during the pre-roll are waited for, but never longer than about a block, even when
// the worker is stuck.
TEST_F (StemsNode, InABurstTheAudioThreadWaitsAtMostItsTimeOut)
{
    fakeStems().hold();
    Harness harness;
    harness.prepare (44100.0, 512, false);

    double longest = 0.0;

    for (int block = 0; block < 12; ++block)
        longest = std::max (longest, harness.process (512));

    fakeStems().release();

    // 512 samples at 44.1 kHz: 11.6 ms, rounded up to 12; the rest is scheduling slack.
    EXPECT_LT (longest, 12.0 + TestSupport::slackMs (40.0));
    EXPECT_TRUE (isSilent (harness, 0, (size_t) harness.hostSamples));
}

// Offline, a stuck worker holds one block for the offline time-out, then no block waits again until it
// moves; the stall is logged once, and the stems come back aligned after it.
TEST_F (StemsNode, OfflineAStuckWorkerHoldsTheRenderThreadOnceAndIsLoggedOnce)
{
    CapturingLogger logger;
    Harness harness;
    harness.prepare (44100.0, 512, true);

    for (int block = 0; block < 10; ++block)
        harness.process (512);

    fakeStems().hold();
    double first = 0.0, later = 0.0;

    for (int block = 0; block < 8; ++block)
    {
        const auto took = harness.process (512);
        (block == 0 ? first : later) = std::max (block == 0 ? first : later, took);
    }

    const auto stallEnd = harness.hostSamples;
    const auto callsBefore = fakeStems().numCalls.load();
    fakeStems().release();

    // The next block comes once the worker has moved again (a block sooner would still find it stuck
    // and drop input for good measure).
    for (int i = 0; i < 5000 && fakeStems().numCalls.load() == callsBefore; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    for (int block = 0; block < 40; ++block)
        harness.process (512);

    // The offline time-out is 2 s.
    EXPECT_GE (first + later, 1900.0);
    EXPECT_LT (first + later, 4000.0);
    EXPECT_LT (later, 2000.0 + TestSupport::slackMs (100.0));

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    // The message names the wait that elapsed, the offline time-out.
    ASSERT_EQ (logger.count ("ThreadedAudioProcessing: the worker finished no block in the "), 1);
    juce::String message;

    for (const auto& m : logger.getMessages())
        if (m.startsWith ("ThreadedAudioProcessing"))
            message = m;

    const auto waited = message.fromFirstOccurrenceOf ("in the ", false, false).getIntValue();
    EXPECT_GE (waited, 1990) << message;
    EXPECT_LT (waited, 2000.0 + TestSupport::slackMs (100.0)) << message;
    // The stall's blocks are silent; everything else is in place.
    EXPECT_EQ (countMisplaced (harness, 0, (size_t) harness.hostSamples), 0);
    EXPECT_EQ (countMisaligned (harness, (size_t) stallEnd + latency, (size_t) harness.hostSamples), 0);
}

// An engine that cannot be created leaves a node that is silent, reports a plausible latency, and
// calls nothing of the missing engine.
TEST_F (StemsNode, AFailedCreationLeavesASilentNodeWithASaneLatency)
{
    CapturingLogger logger;
    fakeStems().createCode = 1;
    Harness harness;
    harness.prepare (44100.0, 512, false);
    EXPECT_FALSE (harness.node.isReady());
    EXPECT_EQ (harness.node.getLatencySamples(), latency);

    for (int block = 0; block < 10; ++block)
        harness.process (512);

    EXPECT_TRUE (isSilent (harness, 0, (size_t) harness.hostSamples));
    EXPECT_EQ (fakeStems().numCalls.load(), 0);
    EXPECT_EQ (logger.count ("the stem separation engine failed to start at 44100 Hz (code 1); the stems are silent until the next"), 1);

    // A later preparation tries again.
    fakeStems().createCode = 0;
    harness.prepare (44100.0, 512, true);
    EXPECT_TRUE (harness.node.isReady());
}

// A stem whose bus is disabled gets nothing; the others keep their channels.
TEST_F (StemsNode, ADisabledBusReceivesNothing)
{
    Harness harness;
    ASSERT_TRUE (harness.node.getBus (false, 2)->enable (false));
    harness.prepare (44100.0, 512, true);
    ASSERT_EQ (harness.node.getTotalNumOutputChannels(), 6);

    while (harness.hostSamples < 12000)
        harness.process (512);

    // Channels 0..3: Vocal and Bass; 4 and 5: Other.
    for (size_t i = latency; i < 12000; i += 7)
    {
        ASSERT_EQ (harness.outputs[1][i], expectedStem (harness, 1, i));
        ASSERT_EQ (harness.outputs[3][i], expectedStem (harness, 3, i));
        ASSERT_EQ (harness.outputs[4][i], expectedStem (harness, 6, i));
        ASSERT_EQ (harness.outputs[5][i], expectedStem (harness, 7, i));
    }
}

// Host blocks longer than the prepared maximum are taken in pieces, not written past the node's buffers.
TEST_F (StemsNode, BlocksLongerThanPreparedAreTakenInPieces)
{
    Harness harness;
    harness.prepare (44100.0, 256, true);

    while (harness.hostSamples < 16000)
        harness.process (1000);

    EXPECT_EQ (countMisaligned (harness, 0, 16000), 0);
}
} // namespace

