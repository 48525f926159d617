#include "ThreadedAudioProcessing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Every wait in these tests is bounded, so that a fault shows as a failure, never as a hung test.
namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct NoSharedData
{
};

using Worker = Audio::ThreadedAudioProcessing<NoSharedData>;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// A gate the worker's callback can be held at; open() lets every waiter through for good.
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock (mutex);
        isOpen = true;
        condition.notify_all();
    }

    // Called on the worker: notes the arrival and waits (bounded) until the gate opens.
    void pass()
    {
        std::unique_lock<std::mutex> lock (mutex);
        ++arrivals;
        condition.notify_all();
        condition.wait_for (lock, 20s, [this] { return isOpen; });
    }

    bool waitForArrivals (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return condition.wait_for (lock, 10s, [&] { return arrivals >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool isOpen = false;
    int arrivals = 0;
};

// The test signal: sample i of the stream, channel c.
float signalAt (int64_t index, int channel) { return (float) ((index % 997) + 1) * (channel == 0 ? 0.001f : -0.002f); }

// Output channel k of the test client: input channel k % 2 times (k + 1).
float expectedOutputAt (int64_t index, int channel) { return signalAt (index, channel % 2) * (float) (channel + 1); }

void scaleToFourChannels (juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;

    for (int channel = 3; channel >= 0; --channel)
        for (int i = 0; i < info.numSamples; ++i)
            buffer.setSample (channel, i, buffer.getSample (channel % 2, i) * (float) (channel + 1));
}

Worker::Configuration makeConfiguration (size_t blockSize, size_t ringSize)
{
    Worker::Configuration configuration;
    configuration.sampleRate = 44100.0;
    configuration.inputBlockSize = blockSize;
    configuration.numInputChannels = 2;
    configuration.numOutputChannels = 4;
    configuration.ringSize = ringSize;
    configuration.dataAvailableCallback = [] (juce::AudioSourceChannelInfo& info, NoSharedData&) { scaleToFourChannels (info); };
    return configuration;
}

juce::AudioBuffer<float> makeInput (int64_t firstIndex, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, signalAt (firstIndex + i, channel));

    return buffer;
}

// Reads the worker's priority, which the framework only tells the thread itself.
class ProbedWorker : public Worker
{
public:
    juce::Thread::Priority getPriorityOnWorker() const { return getPriority(); }
};

TEST (ThreadedAudioProcessing, RunsItsCallbackOnANamedHighPriorityWorker)
{
    ProbedWorker worker;
    EXPECT_FALSE (worker.isThreadRunning());

    std::atomic<bool> onNamedThread { false };
    std::atomic<bool> atHighPriority { false };
    auto configuration = makeConfiguration (256, 1024);
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        auto* thread = juce::Thread::getCurrentThread();
        onNamedThread = thread != nullptr && thread->getThreadName() == "ThreadedAudioProcessing";
        atHighPriority = thread == &worker && worker.getPriorityOnWorker() == juce::Thread::Priority::high;
        scaleToFourChannels (info);
    };
    worker.prepare (std::move (configuration));

    EXPECT_TRUE (worker.isThreadRunning());
    EXPECT_EQ (worker.getNumInputSamplesQueued(), 0u);
    EXPECT_EQ (worker.getNumOutputSamplesReady(), 0u);
    // About half a block: 256 samples at 44.1 kHz are 5.8 ms.
    EXPECT_EQ (worker.getPacingPeriodMs(), 2);

    auto input = makeInput (0, 256);
    worker.pushInput ({ &input, 0, 256 }, true);
    juce::AudioBuffer<float> output (4, 256);
    juce::AudioSourceChannelInfo request { &output, 0, 256 };
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 256);
    EXPECT_TRUE (onNamedThread);
    EXPECT_TRUE (atHighPriority);
}

TEST (ThreadedAudioProcessing, PacingPeriodIsAboutHalfABlock)
{
    struct Case
    {
        double sampleRate;
        size_t blockSize;
        int64_t expectedMs;
    };

    for (const auto& c : { Case { 44100.0, 1024, 11 }, Case { 48000.0, 1024, 10 }, Case { 96000.0, 1024, 5 },
                           Case { 11025.0, 1024, 50 }, Case { 8000.0, 16384, 500 } })
    {
        Worker worker;
        auto configuration = makeConfiguration (c.blockSize, 4096);
        configuration.sampleRate = c.sampleRate;
        worker.prepare (std::move (configuration));
        EXPECT_EQ (worker.getPacingPeriodMs(), c.expectedMs) << c.sampleRate << " Hz, block " << c.blockSize;
    }
}

// In wait mode every pull delivers all the output the worker can produce from the input pushed so far,
// in order and without gaps, whatever the host block sizes.
TEST (ThreadedAudioProcessing, WaitModeDeliversTheWholeStreamInOrder)
{
    std::mt19937 random (7);
    std::vector<int> randomSizes;

    for (int i = 0; i < 60; ++i)
        randomSizes.push_back (std::uniform_int_distribution<int> (1, 1500) (random));

    const std::vector<std::vector<int>> sequences { { 1 }, { 64 }, { 441 }, { 512 }, { 1024 }, { 4096 }, randomSizes };

    for (const auto& sizes : sequences)
    {
        constexpr int blockSize = 256;
        Worker worker;
        auto configuration = makeConfiguration (blockSize, 4096 + 1 + 4096);
        // This test is about what arrives, not how fast: a worker starved of the processor for a
        // second (a loaded machine, a sanitizer build) must not count as a stall here.
        configuration.waitTimeoutMs = 20000;
        worker.prepare (std::move (configuration));

        int64_t pushed = 0;
        int64_t pulled = 0;

        for (int call = 0; call < 200 && pushed < 20000; ++call)
        {
            const auto n = sizes[(size_t) call % sizes.size()];
            auto input = makeInput (pushed, n);
            ASSERT_EQ (worker.pushInput ({ &input, 0, n }, true), (size_t) n);
            pushed += n;

            juce::AudioBuffer<float> output (4, n);
            juce::AudioSourceChannelInfo request { &output, 0, n };
            const auto delivered = worker.pullOutput (request, true).numSamples;

            // The worker turns every whole block of input into output before the pull gives up.
            const auto available = pushed / blockSize * blockSize - pulled;
            ASSERT_EQ (delivered, (int) std::min<int64_t> (n, available)) << "block size " << n << ", call " << call;

            for (int channel = 0; channel < 4; ++channel)
                for (int i = 0; i < delivered; ++i)
                    ASSERT_EQ (output.getSample (channel, i), expectedOutputAt (pulled + i, channel));

            pulled += delivered;
        }

        EXPECT_EQ (worker.getNumStalls(), 0);
    }
}

// Holds the worker inside a block until the reader is about to wait, then lets the block end a chosen
// number of spin steps later, so that it ends while the waiting call decides whether to wait for it.
// Every spin is bounded: a fault shows as a failure, never as a hung test.
class BlockEndRace
{
public:
    // The next block the worker enters is held; it ends `steps` spin steps after release().
    void arm (int steps)
    {
        delaySteps = steps;
        arrived = false;
        released = false;
        armed = true;
    }

    // In the worker's callback.
    void pass()
    {
        if (! armed.exchange (false))
            return;

        arrived = true;
        const auto limit = Clock::now() + 10s;

        // Spins at first, so that the block ends close after release(); then leaves the processor to
        // the reader, which a machine with few cores may need to get there.
        for (int spins = 0; ! released.load() && Clock::now() < limit; ++spins)
            if (spins > 1000)
                std::this_thread::yield();

        for (int i = 0; i < delaySteps; ++i)
            sink = sink + 1;
    }

    bool waitForArrival() const
    {
        const auto limit = Clock::now() + 10s;

        while (! arrived.load())
        {
            if (Clock::now() > limit)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    void release() { released = true; }

private:
    std::atomic<bool> armed { false }, arrived { false }, released { false };
    int delaySteps = 0;
    volatile int sink = 0;
};

// A block that ends while a waiting call looks at the worker is the last one before more input: a call
// that counted it as still to come would wait for a block that never comes and report a stall. Each
// round has the worker end the last possible block at another moment of the reader's decision, through
// each waiting call.
TEST (ThreadedAudioProcessing, AWaitNeverMissesTheLastBlockEndingWhileItDecides)
{
    constexpr int blockSize = 64;
    // About one round in two thousand hit the window before waits took the count first.
    constexpr int rounds = 20000;
    constexpr int maxSteps = 100;
    BlockEndRace race;
    Worker worker;
    auto configuration = makeConfiguration (blockSize, 1024);
    // Generous: the rounds must not count a worker starved of the processor as stalled.
    configuration.waitTimeoutMs = 5000;
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        race.pass();
        scaleToFourChannels (info);
    };
    worker.prepare (std::move (configuration));

    std::mt19937 random (11);
    juce::AudioBuffer<float> output (4, blockSize);
    int64_t position = 0;

    for (int round = 0; round < rounds; ++round)
    {
        race.arm (std::uniform_int_distribution<int> (0, maxSteps) (random));
        auto input = makeInput (position, blockSize);
        ASSERT_EQ (worker.pushInput ({ &input, 0, blockSize }, false), (size_t) blockSize);
        worker.notify();
        ASSERT_TRUE (race.waitForArrival()) << "round " << round;
        race.release();

        const auto waitingCall = round % 3;

        if (waitingCall == 0)
        {
            juce::AudioSourceChannelInfo request { &output, 0, blockSize };
            ASSERT_EQ (worker.pullOutput (request, true).numSamples, blockSize) << "round " << round;
            ASSERT_EQ (output.getSample (3, blockSize - 1), expectedOutputAt (position + blockSize - 1, 3)) << "round " << round;
        }
        else if (waitingCall == 1)
        {
            ASSERT_EQ (worker.discardOutput (blockSize, true), (size_t) blockSize) << "round " << round;
        }
        else
        {
            // True or false by whether the block ended before the call looked; its output is there.
            worker.waitForWorker();
            ASSERT_EQ (worker.discardOutput (blockSize), (size_t) blockSize) << "round " << round;
        }

        ASSERT_EQ (worker.getNumStalls(), 0) << "round " << round;
        position += blockSize;
    }
}

// The same for a push that finds the input ring short of room: the worker ends a block after which it
// can take no more (the output ring is full), so the push must not wait for another.
TEST (ThreadedAudioProcessing, AWaitingPushNeverMissesTheLastBlockEndingWhileItDecides)
{
    constexpr int blockSize = 64;
    // Each round starts a worker, which stopping waits for in steps of 2 ms.
    constexpr int rounds = 500;
    BlockEndRace race;
    Worker worker;
    std::mt19937 random (12);
    auto input = makeInput (0, 256);

    for (int round = 0; round < rounds; ++round)
    {
        // Both rings hold 128 samples, two blocks.
        auto configuration = makeConfiguration (blockSize, 129);
        configuration.waitTimeoutMs = 5000;
        configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
        {
            race.pass();
            scaleToFourChannels (info);
        };
        worker.prepare (std::move (configuration));

        // One block through; its output stays in the ring.
        ASSERT_EQ (worker.pushInput ({ &input, 0, blockSize }, false), (size_t) blockSize);
        worker.notify();
        const auto limit = Clock::now() + 10s;

        while (worker.getNumOutputSamplesReady() < (size_t) blockSize && Clock::now() < limit)
            std::this_thread::yield();

        ASSERT_EQ (worker.getNumOutputSamplesReady(), (size_t) blockSize) << "round " << round;

        // The second block fills the output ring; 100 samples wait behind it, so 28 fit.
        race.arm (std::uniform_int_distribution<int> (0, 400) (random));
        ASSERT_EQ (worker.pushInput ({ &input, 0, 128 }, false), 128u);
        worker.notify();
        ASSERT_TRUE (race.waitForArrival()) << "round " << round;
        ASSERT_EQ (worker.pushInput ({ &input, 0, 36 }, false), 36u);
        race.release();

        ASSERT_EQ (worker.pushInput ({ &input, 0, 50 }, true), 28u) << "round " << round;
        ASSERT_EQ (worker.getNumStalls(), 0) << "round " << round;
    }
}

// A silent block flagged as cleared must reach the output as zeros, not as the ring's old contents.
TEST (ThreadedAudioProcessing, ClearedInputBlocksComeOutSilent)
{
    Worker worker;
    worker.prepare (makeConfiguration (256, 1024));

    juce::AudioBuffer<float> output (4, 256);

    for (int round = 0; round < 6; ++round)
    {
        auto input = makeInput (0, 256);

        if (round % 2 == 1)
            input.clear();

        worker.pushInput ({ &input, 0, 256 }, true);
        juce::AudioSourceChannelInfo request { &output, 0, 256 };
        ASSERT_EQ (worker.pullOutput (request, true).numSamples, 256);

        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ (output.getSample (channel, 100), round % 2 == 1 ? 0.0f : expectedOutputAt (100, channel))
                << "round " << round;
    }
}

TEST (ThreadedAudioProcessing, PullWithoutWaitNeverBlocks)
{
    Gate gate;
    Worker worker;
    auto configuration = makeConfiguration (256, 1024);
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        gate.pass();
        scaleToFourChannels (info);
    };
    worker.prepare (std::move (configuration));

    auto input = makeInput (0, 512);
    worker.pushInput ({ &input, 0, 512 }, false);
    ASSERT_TRUE (gate.waitForArrivals (1));

    juce::AudioBuffer<float> output (4, 256);
    juce::AudioSourceChannelInfo request { &output, 0, 256 };
    const auto start = Clock::now();
    EXPECT_EQ (worker.pullOutput (request, false).numSamples, 0);
    EXPECT_LT (millisecondsSince (start), 50.0);
    gate.open();
}

// Without input for a further block nothing can arrive, so a waiting pull returns at once and counts
// no stall.
TEST (ThreadedAudioProcessing, WaitingPullReturnsAtOnceWhenNoOutputCanArrive)
{
    Worker worker;
    auto configuration = makeConfiguration (256, 1024);
    configuration.waitTimeoutMs = 5000;
    worker.prepare (std::move (configuration));

    auto input = makeInput (0, 100);
    worker.pushInput ({ &input, 0, 100 }, true);

    juce::AudioBuffer<float> output (4, 256);
    juce::AudioSourceChannelInfo request { &output, 0, 256 };
    const auto start = Clock::now();
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 0);
    EXPECT_LT (millisecondsSince (start), 1000.0);
    EXPECT_EQ (worker.getNumStalls(), 0);
}

TEST (ThreadedAudioProcessing, ZeroRequestRunsTheCallbackWithoutInput)
{
    std::mutex mutex;
    std::vector<int> seen;
    std::atomic<int> requests { 0 };

    Worker worker;
    auto configuration = makeConfiguration (256, 4096);
    configuration.nextRequestCallback = [&]() -> size_t { return requests++ < 3 ? 0 : 256; };
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            seen.push_back (info.numSamples);
        }
        info.buffer->clear();
        info.numSamples = 10;
    };
    worker.prepare (std::move (configuration));

    juce::AudioBuffer<float> output (4, 30);
    juce::AudioSourceChannelInfo request { &output, 0, 30 };
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 30);

    std::lock_guard<std::mutex> lock (mutex);
    ASSERT_GE (seen.size(), 3u);
    EXPECT_EQ (seen[0], 0);
    EXPECT_EQ (seen[1], 0);
    EXPECT_EQ (seen[2], 0);
}

// A push that finds the ring full waits for one worker block, then writes what fits and drops the rest.
TEST (ThreadedAudioProcessing, PushBeyondTheFreeSpaceWaitsForOneBlockThenDropsTheRest)
{
    Gate gate;
    std::atomic<int> calls { 0 };
    Worker worker;
    auto configuration = makeConfiguration (4096, 513);
    // 256 at first; after the first block more than the ring holds, so the worker takes nothing more.
    configuration.nextRequestCallback = [&]() -> size_t { return calls.load() == 0 ? 256 : 4096; };
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        gate.pass();
        ++calls;
        scaleToFourChannels (info);
    };
    worker.prepare (std::move (configuration));

    auto input = makeInput (0, 512);
    ASSERT_EQ (worker.pushInput ({ &input, 0, 256 }, false), 256u);
    ASSERT_TRUE (gate.waitForArrivals (1));

    // The ring holds 512 samples: the second push fits in part, the rest is dropped.
    ASSERT_EQ (worker.pushInput ({ &input, 0, 400 }, false), 400u);
    ASSERT_EQ (worker.pushInput ({ &input, 0, 300 }, false), 112u);

    std::thread opener ([&] { std::this_thread::sleep_for (100ms); gate.open(); });
    const auto start = Clock::now();
    const auto written = worker.pushInput ({ &input, 0, 300 }, true);
    const auto waited = millisecondsSince (start);
    opener.join();

    // It waited for the block in progress; the worker then asked for more than the ring holds, so
    // nothing left the ring and nothing more fitted.
    EXPECT_GE (waited, 50.0);
    EXPECT_LT (waited, 900.0);
    EXPECT_EQ (written, 0u);
    EXPECT_EQ (calls.load(), 1);
    EXPECT_EQ (worker.getNumStalls(), 0);
}

// A stuck worker holds a waiting caller for the time-out once; the stall is logged once, and no later
// call waits until the worker has finished a block again.
TEST (ThreadedAudioProcessing, AStuckWorkerNeverHoldsTheCallerLongerThanTheTimeout)
{
    struct CapturingLogger : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            if (message.startsWith ("ThreadedAudioProcessing"))
                messages.add (message);
        }

        juce::StringArray messages;
    };

    CapturingLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    Gate gate;
    Worker worker;
    auto configuration = makeConfiguration (256, 1024);
    configuration.waitTimeoutMs = 100;
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        gate.pass();
        scaleToFourChannels (info);
    };
    worker.prepare (std::move (configuration));

    auto input = makeInput (0, 1000);
    worker.pushInput ({ &input, 0, 512 }, true);
    ASSERT_TRUE (gate.waitForArrivals (1));

    juce::AudioBuffer<float> output (4, 256);
    juce::AudioSourceChannelInfo request { &output, 0, 256 };

    auto start = Clock::now();
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 0);
    auto waited = millisecondsSince (start);
    EXPECT_GE (waited, 90.0);
    // Scheduling slack on a loaded machine; the point is that the wait ends.
    EXPECT_LT (waited, 600.0);
    EXPECT_TRUE (worker.isWorkerStalled());

    // Later waits, pulling or pushing into a full ring, return at once while the worker is stuck.
    start = Clock::now();
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 0);
    worker.pushInput ({ &input, 0, 1000 }, true);
    worker.pushInput ({ &input, 0, 1000 }, true);
    EXPECT_LT (millisecondsSince (start), 50.0);
    EXPECT_EQ (worker.getNumStalls(), 1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (logger.messages.size(), 1);
    // The message names the wait that elapsed, at least the time-out of 100 ms.
    ASSERT_TRUE (logger.messages[0].startsWith ("ThreadedAudioProcessing: the worker finished no block in the ")) << logger.messages[0];
    const auto waitedInMessage = logger.messages[0].fromFirstOccurrenceOf ("in the ", false, false).getIntValue();
    EXPECT_GE (waitedInMessage, 99) << logger.messages[0];
    EXPECT_LT (waitedInMessage, 600) << logger.messages[0];
    EXPECT_TRUE (logger.messages[0].contains (juce::String (waitedInMessage) + " ms waited for it;")) << logger.messages[0];

    gate.open();
    const auto recoveryStart = Clock::now();

    while (worker.isWorkerStalled() && millisecondsSince (recoveryStart) < 5000.0)
        std::this_thread::sleep_for (1ms);

    EXPECT_FALSE (worker.isWorkerStalled());
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 256);

    juce::Logger::setCurrentLogger (nullptr);
}

// A worker much slower than real time: waiting calls end at their time-out, non-waiting calls at once.
TEST (ThreadedAudioProcessing, ASlowWorkerDoesNotHoldTheAudioThread)
{
    Worker worker;
    auto configuration = makeConfiguration (256, 8192);
    configuration.dataAvailableCallback = [] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        std::this_thread::sleep_for (60ms);
        scaleToFourChannels (info);
    };
    worker.prepare (std::move (configuration));

    juce::AudioBuffer<float> output (4, 256);
    double longestWait = 0.0;
    double longestCall = 0.0;

    for (int block = 0; block < 12; ++block)
    {
        auto input = makeInput (block * 256, 256);
        const auto wait = block % 2 == 0;
        const auto start = Clock::now();
        worker.pushInput ({ &input, 0, 256 }, wait, 20);
        juce::AudioSourceChannelInfo request { &output, 0, 256 };
        worker.pullOutput (request, wait, 20);
        const auto elapsed = millisecondsSince (start);
        (wait ? longestWait : longestCall) = std::max (wait ? longestWait : longestCall, elapsed);
    }

    EXPECT_LT (longestCall, 15.0);
    EXPECT_LT (longestWait, 20.0 + 40.0);
}

// When the reader falls behind, the worker stops taking input instead of dropping its output.
TEST (ThreadedAudioProcessing, OutputIsNeverDroppedWhenTheReaderFallsBehind)
{
    Worker worker;
    worker.prepare (makeConfiguration (256, 1025));

    int64_t pushed = 0;

    for (int i = 0; i < 3; ++i)
    {
        auto input = makeInput (pushed, 512);
        pushed += (int64_t) worker.pushInput ({ &input, 0, 512 }, false);
        std::this_thread::sleep_for (30ms);
    }

    int64_t pulled = 0;
    juce::AudioBuffer<float> output (4, 256);

    for (int i = 0; i < 40 && pulled < pushed; ++i)
    {
        juce::AudioSourceChannelInfo request { &output, 0, 256 };
        const auto delivered = worker.pullOutput (request, true).numSamples;

        for (int channel = 0; channel < 4; ++channel)
            for (int s = 0; s < delivered; ++s)
                ASSERT_EQ (output.getSample (channel, s), expectedOutputAt (pulled + s, channel));

        pulled += delivered;
    }

    EXPECT_EQ (pulled, pushed / 256 * 256);
}

// A reader that asks for more than the output ring can hold while the worker waits for room (its input
// ring full behind it) gets what is there at once: only this reader can make room, so waiting would
// only run into the time-out and report a stall that is none.
TEST (ThreadedAudioProcessing, AWaitingReadOfMoreThanTheRingHoldsReturnsWhenTheWorkerWaitsForRoom)
{
    Worker worker;
    worker.prepare (makeConfiguration (256, 1024));

    // 1023 samples in; the worker moves three blocks (768) and stops: the output ring has room for 255.
    auto input = makeInput (0, 1023);
    ASSERT_EQ (worker.pushInput ({ &input, 0, 1023 }, false), 1023u);

    for (int i = 0; i < 10000 && worker.getNumOutputSamplesReady() < 768; ++i)
        std::this_thread::sleep_for (1ms);

    ASSERT_EQ (worker.getNumOutputSamplesReady(), 768u);
    auto more = makeInput (1023, 768);
    ASSERT_EQ (worker.pushInput ({ &more, 0, 768 }, false), 768u);

    EXPECT_EQ (worker.discardOutput (5000, true, 2000), 768u);
    EXPECT_EQ (worker.getNumStalls(), 0);

    // The same for a pull, once the worker has filled the ring again and more input waits behind it.
    for (int i = 0; i < 10000 && worker.getNumOutputSamplesReady() < 768; ++i)
        std::this_thread::sleep_for (1ms);

    auto third = makeInput (1791, 768);
    ASSERT_EQ (worker.pushInput ({ &third, 0, 768 }, false), 768u);

    juce::AudioBuffer<float> output (4, 4096);
    juce::AudioSourceChannelInfo request { &output, 0, 4096 };
    EXPECT_EQ (worker.pullOutput (request, true, 2000).numSamples, 768);
    EXPECT_EQ (worker.getNumStalls(), 0);
    EXPECT_EQ (output.getSample (1, 0), expectedOutputAt (768, 1));
}

// Stopping and destroying the worker wait for the callback it is in, however long it takes, so that
// nothing the callback uses (its work buffer, the client's state) goes while it runs. The callback spins
// rather than sleeps: a thread killed past a time limit would only notice at a cancellation point.
class SlowCallback : public ::testing::TestWithParam<bool>
{
};

TEST_P (SlowCallback, StopAndDestructionWaitForTheCallbackInProgress)
{
    const auto destroy = GetParam();
    std::atomic<bool> inCallback { false }, released { false };
    auto worker = std::make_unique<Worker>();
    auto configuration = makeConfiguration (256, 1024);
    configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
    {
        inCallback = true;

        while (! released.load())
            std::this_thread::yield();

        // Writes into the work buffer the worker owns.
        scaleToFourChannels (info);
        inCallback = false;
    };
    worker->prepare (std::move (configuration));

    auto input = makeInput (0, 256);
    worker->pushInput ({ &input, 0, 256 }, false);

    for (int i = 0; i < 10000 && ! inCallback.load(); ++i)
        std::this_thread::sleep_for (1ms);

    ASSERT_TRUE (inCallback.load());

    // Longer than the one second a timed stop would wait.
    std::thread releaser ([&] {
        std::this_thread::sleep_for (1500ms);
        released = true;
    });

    if (destroy)
        worker.reset();
    else
        worker->stop();

    EXPECT_FALSE (inCallback.load());
    EXPECT_TRUE (released.load());

    if (! destroy)
    {
        EXPECT_FALSE (worker->isThreadRunning());
    }

    releaser.join();
}

std::string nameEndOfUse (const ::testing::TestParamInfo<bool>& param) { return param.param ? "Destroyed" : "Stopped"; }

INSTANTIATE_TEST_SUITE_P (ThreadedAudioProcessing, SlowCallback, ::testing::Values (false, true), nameEndOfUse);

// Output counts beyond the work buffer are a client fault; they are cut, never written past the buffer.
TEST (ThreadedAudioProcessing, OutputCountsBeyondTheWorkBufferAreCut)
{
    Worker worker;
    auto configuration = makeConfiguration (256, 8192);
    configuration.dataAvailableCallback = [] (juce::AudioSourceChannelInfo& info, NoSharedData&) { info.numSamples = 100000; };
    worker.prepare (std::move (configuration));
    EXPECT_EQ (worker.getWorkBufferLength(), 256u);

    auto input = makeInput (0, 256);
    worker.pushInput ({ &input, 0, 256 }, true);
    juce::AudioBuffer<float> output (4, 1024);
    juce::AudioSourceChannelInfo request { &output, 0, 1024 };
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 256);
}

TEST (ThreadedAudioProcessing, PrepareEmptiesBothRings)
{
    Gate gate;
    Worker worker;
    auto makeGated = [&]
    {
        auto configuration = makeConfiguration (256, 4096);
        configuration.dataAvailableCallback = [&] (juce::AudioSourceChannelInfo& info, NoSharedData&)
        {
            gate.pass();
            scaleToFourChannels (info);
        };
        return configuration;
    };

    gate.open();
    worker.prepare (makeGated());
    auto input = makeInput (0, 1000);
    worker.pushInput ({ &input, 0, 1000 }, true);
    juce::AudioBuffer<float> output (4, 100);
    juce::AudioSourceChannelInfo request { &output, 0, 100 };
    ASSERT_EQ (worker.pullOutput (request, true).numSamples, 100);
    ASSERT_GT (worker.getNumOutputSamplesReady() + worker.getNumInputSamplesQueued(), 0u);

    worker.prepare (makeGated());
    EXPECT_EQ (worker.getNumInputSamplesQueued(), 0u);
    EXPECT_EQ (worker.getNumOutputSamplesReady(), 0u);

    // The stream starts afresh.
    worker.pushInput ({ &input, 0, 256 }, true);
    juce::AudioSourceChannelInfo again { &output, 0, 100 };
    ASSERT_EQ (worker.pullOutput (again, true).numSamples, 100);
    EXPECT_EQ (output.getSample (0, 0), expectedOutputAt (0, 0));
}

TEST (ThreadedAudioProcessing, StopEndsTheWorkerAndWaitsNoMore)
{
    Worker worker;
    worker.prepare (makeConfiguration (256, 1024));
    worker.stop();
    EXPECT_FALSE (worker.isThreadRunning());

    auto input = makeInput (0, 512);
    worker.pushInput ({ &input, 0, 512 }, true);
    juce::AudioBuffer<float> output (4, 256);
    juce::AudioSourceChannelInfo request { &output, 0, 256 };
    const auto start = Clock::now();
    EXPECT_EQ (worker.pullOutput (request, true).numSamples, 0);
    EXPECT_LT (millisecondsSince (start), 50.0);
}
} // namespace
