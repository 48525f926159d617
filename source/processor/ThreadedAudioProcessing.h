#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace Audio
{
// Runs block processing that is too slow or too irregular for the audio thread on a worker thread of
// its own. The audio thread pushes host blocks into an input ring and pulls processed audio from an
// output ring; the worker takes input in the sizes its client asks for, runs the client's callback on
// it and appends the result to the output ring.
//
// Neither side normally blocks. The audio thread waits for the worker only when asked to (offline
// rendering, bursts of blocks), and never longer than the time-out: a worker that finishes no block in
// that time counts as stalled, the call returns with what is there, the stall is logged once (on the
// message thread), and later calls do not wait again until the worker has finished a block.
//
// Threads: prepare, stop and the destructor on the message thread while the audio thread does not call
// in; pushInput, pullOutput and discardOutput on the audio thread; both callbacks on the worker. The
// rings are single-reader single-writer FIFOs without locks; both threads reach their samples through
// channel pointers taken at preparation, never through the buffers' cleared flags.
template <typename SharedData>
class ThreadedAudioProcessing : public juce::Thread
{
public:
    static constexpr int defaultWaitTimeoutMs = 1000;

    struct Configuration
    {
        double sampleRate = 0.0;
        // The client's nominal input block; sizes the work buffer and the pacing period.
        size_t inputBlockSize = 0;
        size_t numInputChannels = 0;
        size_t numOutputChannels = 0;
        // Length of both rings; each holds at most ringSize - 1 samples.
        size_t ringSize = 0;
        // Called on the worker with {work buffer, 0, samples taken}; writes its output into the work
        // buffer from sample 0 and sets numSamples to the output count.
        std::function<void (juce::AudioSourceChannelInfo&, SharedData&)> dataAvailableCallback;
        // The number of input samples the worker takes next (0: a callback without input). Absent, the
        // input block size.
        std::function<size_t()> nextRequestCallback;
        // The most output samples one callback produces, when that exceeds the input block size.
        size_t maxOutputBlockSize = 0;
        // The longest a waiting push or pull waits for the worker, in milliseconds.
        int waitTimeoutMs = defaultWaitTimeoutMs;
    };

    ThreadedAudioProcessing() : juce::Thread ("ThreadedAudioProcessing") {}

    ~ThreadedAudioProcessing() override { stop(); }

    SharedData& getSharedData() noexcept { return shared; }
    const SharedData& getSharedData() const noexcept { return shared; }

    // Stops the worker and returns once it has really ended. It ends after the callback it is in, however
    // long that takes: a thread killed or abandoned there would go on using what its owner is about to
    // destroy. Message thread only; the audio thread never waits for this.
    void stop()
    {
        // No time limit: juce::Thread would kill the thread past one, and it ends at its next check.
        stopThread (-1);
    }

    // Stops the worker, takes the configuration, empties both rings and starts the worker again.
    void prepare (Configuration&& newConfiguration)
    {
        stop();

        configuration = std::move (newConfiguration);

        if (! configuration.nextRequestCallback)
        {
            const auto blockSize = configuration.inputBlockSize;
            configuration.nextRequestCallback = [blockSize] { return blockSize; };
        }

        const auto ringSize = (int) std::clamp<size_t> (configuration.ringSize, 2, maxRingSize);
        const auto numIn = (int) configuration.numInputChannels;
        const auto numOut = (int) configuration.numOutputChannels;

        workBufferLength = std::max ({ configuration.inputBlockSize, configuration.maxOutputBlockSize, size_t { 1 } });
        maxOutputPerBlock = std::min (workBufferLength, (size_t) ringSize - 1);

        inputFifo.setTotalSize (ringSize);
        outputFifo.setTotalSize (ringSize);
        inputFifo.reset();
        outputFifo.reset();

        inputRing.setSize (numIn, ringSize, false, true, false);
        outputRing.setSize (numOut, ringSize, false, true, false);
        inputRing.clear();
        outputRing.clear();
        // Both threads use the rings: taken once here, the pointers leave the buffers' cleared flags
        // alone (those flags are plain fields that every copy or write access would set).
        inputChannels = inputRing.getArrayOfWritePointers();
        outputChannels = outputRing.getArrayOfWritePointers();
        numInputRingChannels = numIn;
        numOutputRingChannels = numOut;

        workBuffer.setSize (std::max (numIn, numOut), (int) workBufferLength, false, true, false);
        workBuffer.clear();

        neededNext = configuration.nextRequestCallback();
        blockProcessed.reset();
        stalled = false;

        pacingPeriodMs = computePacingPeriod (configuration.sampleRate, configuration.inputBlockSize);

        if (configuration.dataAvailableCallback && ! isThreadRunning())
            startThread (juce::Thread::Priority::high);
    }

    // Writes the block into the input ring and returns the number of samples that fitted; the rest is
    // dropped. With wait set and too little room, first waits (once) for the worker to take input, when
    // it can take any.
    size_t pushInput (const juce::AudioSourceChannelInfo& info, bool wait, int timeoutMs = -1)
    {
        const auto numSamples = std::max (0, info.numSamples);

        if (wait)
            waitForRoom (numSamples, timeoutMs);

        int start1, size1, start2, size2;
        inputFifo.prepareToWrite (numSamples, start1, size1, start2, size2);

        const auto hasSource = info.buffer != nullptr && ! info.buffer->hasBeenCleared();

        for (int channel = 0; channel < numInputRingChannels; ++channel)
        {
            auto* ring = inputChannels[channel];

            if (hasSource && channel < info.buffer->getNumChannels())
            {
                const auto* source = info.buffer->getReadPointer (channel, info.startSample);
                copySamples (ring + start1, source, size1);
                copySamples (ring + start2, source + size1, size2);
            }
            else
            {
                clearSamples (ring + start1, size1);
                clearSamples (ring + start2, size2);
            }
        }

        inputFifo.finishedWrite (size1 + size2);
        return (size_t) (size1 + size2);
    }

    // Writes numSamples zeros into the input ring; returns how many fitted. Never waits.
    size_t pushSilence (size_t numSamples)
    {
        int start1, size1, start2, size2;
        inputFifo.prepareToWrite ((int) std::min<size_t> (numSamples, maxRingSize), start1, size1, start2, size2);

        for (int channel = 0; channel < numInputRingChannels; ++channel)
        {
            clearSamples (inputChannels[channel] + start1, size1);
            clearSamples (inputChannels[channel] + start2, size2);
        }

        inputFifo.finishedWrite (size1 + size2);
        return (size_t) (size1 + size2);
    }

    // Reads up to info.numSamples samples of every output channel into info.buffer at info.startSample
    // and returns info with numSamples set to the count delivered. With wait set, first waits for the
    // worker while it can still produce the missing samples, but never longer than the time-out.
    juce::AudioSourceChannelInfo pullOutput (juce::AudioSourceChannelInfo& info, bool wait, int timeoutMs = -1)
    {
        const auto numSamples = std::max (0, info.numSamples);

        if (wait)
            waitForOutput (numSamples, timeoutMs);

        int start1, size1, start2, size2;
        outputFifo.prepareToRead (numSamples, start1, size1, start2, size2);

        if (info.buffer != nullptr)
        {
            const auto numChannels = std::min (numOutputRingChannels, info.buffer->getNumChannels());

            // The destination is the caller's own buffer: its cleared flag is the caller's.
            for (int channel = 0; channel < numChannels; ++channel)
            {
                if (size1 > 0)
                    info.buffer->copyFrom (channel, info.startSample, outputChannels[channel] + start1, size1);

                if (size2 > 0)
                    info.buffer->copyFrom (channel, info.startSample + size1, outputChannels[channel] + start2, size2);
            }
        }

        outputFifo.finishedRead (size1 + size2);

        auto delivered = info;
        delivered.numSamples = size1 + size2;
        return delivered;
    }

    // Drops up to numSamples samples from the output ring and returns how many were dropped; with wait
    // set, first waits for them as pullOutput does.
    size_t discardOutput (size_t numSamples, bool wait = false, int timeoutMs = -1)
    {
        if (wait)
            waitForOutput ((int) std::min (numSamples, maxRingSize), timeoutMs);

        const auto count = std::min<size_t> (numSamples, (size_t) outputFifo.getNumReady());
        outputFifo.finishedRead ((int) count);
        return count;
    }

    // Wakes the worker and waits until it has finished the block under way or else its next one, at
    // most the time-out (the configured one when negative). False when no block ended: the worker can
    // finish none without more input or room, or it finished none in that time.
    bool waitForWorker (int timeoutMs = -1)
    {
        const auto worker = lookAtWorker();
        return worker.canFinishABlock && waitForBlockEnd (worker, Clock::now(), makeDeadline (timeoutMs));
    }

    size_t getNumInputSamplesQueued() const noexcept { return (size_t) inputFifo.getNumReady(); }
    size_t getNumOutputSamplesReady() const noexcept { return (size_t) outputFifo.getNumReady(); }
    size_t getWorkBufferLength() const noexcept { return workBufferLength; }
    int64_t getPacingPeriodMs() const noexcept { return pacingPeriodMs; }
    uint64_t getNumBlocksProcessed() const noexcept { return blockSequence.load() / 2; }

    // True from a wait that timed out until the worker finishes its next block.
    bool isWorkerStalled() const noexcept
    {
        return stalled.load() && getNumBlocksProcessed() == blocksAtStall.load();
    }

    // How many stalls were detected (and logged) since construction.
    int getNumStalls() const noexcept { return numStalls.load(); }

private:
    using Clock = std::chrono::steady_clock;

    // A bound on the ring length that keeps the FIFO's int arithmetic safe.
    static constexpr size_t maxRingSize = (size_t) std::numeric_limits<int>::max() / 2;

    void run() override
    {
        while (! threadShouldExit())
        {
            const auto t0 = Clock::now();

            processAvailableBlocks();

            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - t0).count();
            const auto remaining = pacingPeriodMs - (int64_t) elapsed;

            if (remaining > 0 && ! threadShouldExit())
                wait ((int) remaining);
        }
    }

    void processAvailableBlocks()
    {
        while (! threadShouldExit())
        {
            // A request beyond the work buffer is a client fault; take what the buffer holds.
            const auto needed = std::min (neededNext.load(), workBufferLength);

            if ((size_t) inputFifo.getNumReady() < needed)
                return;

            // Output is never dropped: without room for a whole block the worker waits for the reader.
            if ((size_t) outputFifo.getFreeSpace() < maxOutputPerBlock)
                return;

            // Odd from before the input leaves the ring until the output and the next request are in
            // place: a waiting reader that sees an even count sees rings and request at rest.
            ++blockSequence;
            readInput ((int) needed);

            juce::AudioSourceChannelInfo info { &workBuffer, 0, (int) needed };
            configuration.dataAvailableCallback (info, shared);

            const auto produced = (int) std::clamp<int64_t> (info.numSamples, 0, (int64_t) maxOutputPerBlock);
            writeOutput (produced);

            neededNext = configuration.nextRequestCallback();
            ++blockSequence;
            blockProcessed.signal();

            // A pass that moved nothing would spin: leave it to the next pacing period.
            if (needed == 0 && produced == 0)
                return;
        }
    }

    void readInput (int numSamples)
    {
        int start1, size1, start2, size2;
        inputFifo.prepareToRead (numSamples, start1, size1, start2, size2);

        for (int channel = 0; channel < numInputRingChannels; ++channel)
        {
            auto* work = workBuffer.getWritePointer (channel);
            copySamples (work, inputChannels[channel] + start1, size1);
            copySamples (work + size1, inputChannels[channel] + start2, size2);
        }

        inputFifo.finishedRead (size1 + size2);
    }

    void writeOutput (int numSamples)
    {
        int start1, size1, start2, size2;
        outputFifo.prepareToWrite (numSamples, start1, size1, start2, size2);

        for (int channel = 0; channel < numOutputRingChannels; ++channel)
        {
            const auto* work = workBuffer.getReadPointer (channel);
            copySamples (outputChannels[channel] + start1, work, size1);
            copySamples (outputChannels[channel] + start2, work + size1, size2);
        }

        outputFifo.finishedWrite (size1 + size2);
    }

    // Waits while the output ring holds fewer than numSamples and the worker can still add to it, at
    // most the time-out.
    void waitForOutput (int numSamples, int timeoutMs)
    {
        const auto started = Clock::now();
        const auto deadline = makeDeadline (timeoutMs);

        for (;;)
        {
            // The worker's state first, the ring after it: output of a block that ended in between is
            // then seen, and a block that ends after this look ends the wait below.
            const auto worker = lookAtWorker();

            if (outputFifo.getNumReady() >= numSamples || ! worker.canFinishABlock)
                return;

            if (! waitForBlockEnd (worker, started, deadline))
                return;
        }
    }

    // Waits, once, for the worker to take input when the input ring lacks room for numSamples and the
    // worker can take some; at most the time-out.
    void waitForRoom (int numSamples, int timeoutMs)
    {
        const auto worker = lookAtWorker();

        if (inputFifo.getFreeSpace() < numSamples && worker.canFinishABlock)
            waitForBlockEnd (worker, Clock::now(), makeDeadline (timeoutMs));
    }

    struct WorkerLook
    {
        uint64_t sequence = 0;
        // False when the worker cannot finish another block without more input, or without room that
        // only the audio thread can make (it starts no block while the output ring lacks room for one).
        bool canFinishABlock = false;
    };

    // What the worker can do, as one consistent picture: a block under way will end; at rest, the
    // worker starts one exactly when the rings and its request allow it. A block that starts or ends
    // while the picture is taken changes the count, and the picture is taken again.
    WorkerLook lookAtWorker() const noexcept
    {
        for (;;)
        {
            const auto sequence = blockSequence.load();

            if (sequence % 2 != 0)
                return { sequence, true };

            const auto needed = std::min (neededNext.load(), workBufferLength);
            const auto queued = (size_t) inputFifo.getNumReady();
            const auto room = (size_t) outputFifo.getFreeSpace();

            if (blockSequence.load() == sequence)
                return { sequence, room >= maxOutputPerBlock && queued >= needed };
        }
    }

    bool canWait() const noexcept { return isThreadRunning() && ! isWorkerStalled(); }

    static void copySamples (float* destination, const float* source, int numSamples) noexcept
    {
        if (numSamples > 0)
            juce::FloatVectorOperations::copy (destination, source, numSamples);
    }

    static void clearSamples (float* destination, int numSamples) noexcept
    {
        if (numSamples > 0)
            juce::FloatVectorOperations::clear (destination, numSamples);
    }

    Clock::time_point makeDeadline (int timeoutMs) const noexcept
    {
        const auto timeout = timeoutMs < 0 ? configuration.waitTimeoutMs : timeoutMs;
        return Clock::now() + std::chrono::milliseconds (std::max (0, timeout));
    }

    // Wakes the worker and waits for the end of the block under way in the look, or else of the next
    // one, until the deadline; a wait that runs out is a stall. Returns at once, false, while the worker
    // is stopped or stalled.
    bool waitForBlockEnd (const WorkerLook& worker, Clock::time_point started, Clock::time_point deadline)
    {
        if (! canWait())
            return false;

        const auto target = worker.sequence + (worker.sequence % 2 != 0 ? 1 : 2);
        notify();

        for (;;)
        {
            if (blockSequence.load() >= target)
                return true;

            const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

            if (remaining <= 0)
            {
                if (blockSequence.load() >= target)
                    return true;

                reportStall (started);
                return false;
            }

            // The event stays set when the worker signals before this wait starts: no wake-up is lost.
            blockProcessed.wait ((int) std::max<int64_t> (remaining, 1));
        }
    }

    // The wait that timed out began at waitStarted.
    void reportStall (Clock::time_point waitStarted)
    {
        const auto mark = getNumBlocksProcessed();

        if (stalled.load() && blocksAtStall.load() == mark)
            return;

        blocksAtStall = mark;
        stalled = true;
        ++numStalls;
        stallReporter.waitedMs = (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - waitStarted).count();
        stallReporter.triggerAsyncUpdate();
    }

    static int64_t computePacingPeriod (double sampleRate, size_t blockSize)
    {
        if (! (sampleRate > 0.0) || blockSize == 0)
            return 10;

        // About half a block's duration; at least 1 ms when blocks are shorter than 2 ms.
        const auto blocksPerSecond = std::floor ((float) sampleRate / (float) blockSize);
        return blocksPerSecond >= 1.0f ? std::max<int64_t> (1, (int64_t) (500.0f / blocksPerSecond)) : 500;
    }

    // Writes the stall message on the message thread, away from the audio thread.
    struct StallReporter : public juce::AsyncUpdater
    {
        ~StallReporter() override { cancelPendingUpdate(); }

        void handleAsyncUpdate() override
        {
            juce::Logger::writeToLog ("ThreadedAudioProcessing: the worker finished no block in the "
                                      + juce::String (waitedMs.load())
                                      + " ms waited for it; its output is silent until it catches up.");
        }

        std::atomic<int> waitedMs { 0 };
    };

    SharedData shared {};
    Configuration configuration;
    juce::AbstractFifo inputFifo { 2 };
    juce::AbstractFifo outputFifo { 2 };
    juce::AudioBuffer<float> inputRing;
    juce::AudioBuffer<float> outputRing;
    float* const* inputChannels = nullptr;
    float* const* outputChannels = nullptr;
    int numInputRingChannels = 0;
    int numOutputRingChannels = 0;
    juce::AudioBuffer<float> workBuffer;
    size_t workBufferLength = 0;
    size_t maxOutputPerBlock = 0;
    std::atomic<size_t> neededNext { 0 };
    int64_t pacingPeriodMs = 10;
    juce::WaitableEvent blockProcessed { false };

    // Twice the blocks finished, plus one while a block is under way.
    std::atomic<uint64_t> blockSequence { 0 };
    std::atomic<uint64_t> blocksAtStall { 0 };
    std::atomic<bool> stalled { false };
    std::atomic<int> numStalls { 0 };
    StallReporter stallReporter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreadedAudioProcessing)
};
} // namespace Audio
